// Answers engine requests for comparison with other implementations: one JSON request a line
// on stdin, one JSON reply a line on stdout. Built with the tests, never shipped.
#include "probe.h"

#include <QCoreApplication>
#include <QJsonDocument>
#include <cstdio>
#include <iostream>
#include <string>

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    std::ios::sync_with_stdio(false);
    std::string line;
    while (std::getline(std::cin, line)) {
        const QByteArray bytes = QByteArray::fromStdString(line).trimmed();
        if (bytes.isEmpty())
            continue; // blank lines (a final newline) ask nothing
        const QByteArray reply = QJsonDocument(quorvel::probe::answer(bytes)).toJson(QJsonDocument::Compact);
        std::fwrite(reply.constData(), 1, size_t(reply.size()), stdout);
        std::fputc('\n', stdout);
        std::fflush(stdout);
    }
    return 0;
}
