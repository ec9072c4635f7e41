#pragma once

#include <QByteArray>
#include <QJsonDocument>
#include <QHash>
#include <QList>
#include <QString>

namespace quorvel {

// The stored form of a report list (a compact JSON array) kept as one encoded piece per report,
// so that a change re-encodes only the reports it touched: a report equal to the one encoded at
// the same place, or under the same id, reuses that piece. The assembled bytes are exactly what
// encoding the whole list at once gives.
template<typename Report>
class EncodedList {
public:
    // The stored form of the list; encodes only the reports not seen before.
    QByteArray assemble(const QList<Report> &list)
    {
        QList<QByteArray> pieces;
        pieces.reserve(list.size());
        QHash<QString, qsizetype> byId;
        bool indexed = false;
        qsizetype size = 2;
        for (qsizetype i = 0; i < list.size(); ++i) {
            const Report &report = list.at(i);
            qsizetype known = -1;
            if (i < reports_.size() && reports_.at(i) == report) {
                known = i;
            } else {
                if (!indexed) {
                    byId.reserve(reports_.size());
                    for (qsizetype j = 0; j < reports_.size(); ++j)
                        byId.insert(reports_.at(j).id, j);
                    indexed = true;
                }
                const qsizetype j = byId.value(report.id, -1);
                if (j >= 0 && reports_.at(j) == report)
                    known = j;
            }
            pieces.append(known >= 0 ? pieces_.at(known) : encodeOne(report, &encoded_));
            size += pieces.last().size() + 1;
        }
        QByteArray text;
        text.reserve(size);
        text.append('[');
        for (qsizetype i = 0; i < pieces.size(); ++i) {
            if (i > 0)
                text.append(',');
            text.append(pieces.at(i));
        }
        text.append(']');
        reports_ = list;
        pieces_ = std::move(pieces);
        return text;
    }

    // Forgets every piece (after the stored list was removed or replaced from elsewhere).
    void clear()
    {
        reports_.clear();
        pieces_.clear();
    }

    // How many reports were encoded so far: what the tests and the benchmark count.
    quint64 encodedCount() const { return encoded_; }

    // One report's piece, written by the same list writer as a whole list, so the bytes agree.
    static QByteArray encodeOne(const Report &report, quint64 *counter = nullptr)
    {
        if (counter)
            ++*counter;
        QByteArray text = QJsonDocument(Report::listToJson(QList<Report>{report})).toJson(QJsonDocument::Compact);
        return text.mid(1, text.size() - 2);
    }

private:
    QList<Report> reports_;
    QList<QByteArray> pieces_;
    quint64 encoded_ = 0;
};

} // namespace quorvel
