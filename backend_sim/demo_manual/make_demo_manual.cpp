// Draws the demo game manual at build time: make_demo_manual <out.pdf>. Run on the offscreen
// platform; the file goes into the backend simulation as a resource.
#include "demo_manual.h"
#include "numbered_pdf.h"

#include <QFile>
#include <QGuiApplication>
#include <cstdio>

int main(int argc, char *argv[])
{
    QGuiApplication app(argc, argv);
    if (argc != 2) {
        std::fprintf(stderr, "usage: make_demo_manual <out.pdf>\n");
        return 2;
    }
    QFile out(QString::fromLocal8Bit(argv[1]));
    if (!out.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
        std::fprintf(stderr, "make_demo_manual: cannot write %s\n", argv[1]);
        return 1;
    }
    using namespace quorvel::sim;
    const bool written = writeNumberedPdf(out, demo_manual::pageCount, [](int page) {
        return QStringLiteral("Demo Game Manual - ") + demo_manual::sectionTitleOf(page);
    });
    return written ? 0 : 1;
}
