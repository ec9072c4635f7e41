#pragma once

#include "platform/list_change.h"

#include <QByteArray>
#include <QJsonDocument>
#include <QHash>
#include <QList>
#include <QString>
#include <algorithm>
#include <optional>
#include <utility>

namespace quorvel {

// The stored form of a report list (a compact JSON array) kept as one encoded piece per report,
// so that a change re-encodes only the reports it touched: a report equal to the one encoded at
// the same place, or under the same id, reuses that piece. The assembled bytes are exactly what
// encoding the whole list at once gives.
template<typename Report>
class EncodedList {
public:
    // The list as read at start together with its stored pieces (one per report, as stored), or
    // the whole text they were read from, cut into pieces at the first change. Either way the
    // first change does not encode the whole list: each piece reads back as its report, since
    // the report was read from it.
    void seed(const QList<Report> &list, const QList<QByteArray> &storedPieces)
    {
        clear();
        seededList_ = list;
        seededPieces_ = storedPieces;
        // Its own copy now, while the program starts: the store keeps the same pieces, and the
        // first add would otherwise copy all of them before it can append.
        seededPieces_.detach();
        seeded_ = true;
    }
    void seed(const QList<Report> &list, const QByteArray &storedText)
    {
        clear();
        seededList_ = list;
        seededText_ = storedText;
        seeded_ = true;
    }

    // The stored form of the list; encodes only the reports not seen before.
    QByteArray assemble(const QList<Report> &list)
    {
        const QList<QByteArray> parts = pieces(list);
        qsizetype size = 2 + parts.size();
        for (const QByteArray &part : parts)
            size += part.size();
        QByteArray text;
        text.reserve(size);
        text.append('[');
        for (qsizetype i = 0; i < parts.size(); ++i) {
            if (i > 0)
                text.append(',');
            text.append(parts.at(i));
        }
        text.append(']');
        return text;
    }

    // The list's elements in stored form, one per report; a piece not re-encoded is the very
    // piece given before (shared), so the store can tell it unchanged by its address. `change`
    // says what the caller changed since the last pieces it stored: only that report is looked
    // at. Without it, or when it does not fit what is held, every report is compared.
    QList<QByteArray> pieces(const QList<Report> &list, ListChange change = {})
    {
        ++revision_;
        takeSeed();
        std::optional<Offer> offer = std::exchange(offer_, std::nullopt);
        if (offer && offer->list.isSharedWith(list)) {
            reports_ = list;
            pieces_ = std::move(offer->made.pieces);
            encoded_ += offer->made.encoded;
            trusted_ = true;
            return pieces_;
        }
        if (trusted_ && change.fits(pieces_.size(), list.size()))
            return applyChange(list, change);
        return compareAll(list);
    }

    // What the pieces of a new list are made against elsewhere (on a worker, while a season's
    // pull is read there): the reports and pieces held now, and the revision they belong to.
    struct Held {
        QList<Report> reports;
        QList<QByteArray> pieces;
        quint64 revision = 0;
    };
    struct Made {
        QList<QByteArray> pieces;
        quint64 encoded = 0;
    };
    Held held() const
    {
        if (seeded_) // the stored pieces as read at start, when they are at hand
            return seededText_.isNull() && seededPieces_.size() == seededList_.size()
                       ? Held{seededList_, seededPieces_, revision_}
                       : Held{{}, {}, revision_};
        return {reports_, pieces_, revision_};
    }
    // The pieces of `list` against what was held: what pieces() gives for it then. Safe on any
    // thread.
    static Made made(const Held &held, const QList<Report> &list)
    {
        Made made;
        made.pieces = compared(held.reports, held.pieces, list, &made.encoded);
        return made;
    }
    // The pieces made elsewhere for `list`, taken by the next pieces() of that very list (shared)
    // unless the list changed meanwhile: they hold only while nothing else moved on.
    void offer(const Held &basis, const QList<Report> &list, Made made)
    {
        if (basis.revision == revision_)
            offer_ = Offer{list, std::move(made)};
    }

    // The caller is about to change `list` in place, and to tell the change. The reports held
    // since the list was last stored are that very list, shared (so they cost no copy), and
    // changing it would first copy every report: they are let go instead, and the told change
    // is applied to the pieces alone. Until the list is stored again, a change not told (or the
    // one after a refused write) finds no reports to compare and encodes every report again.
    void release(const QList<Report> &list)
    {
        ++revision_;
        offer_.reset();
        takeSeed();
        if (!reports_.isEmpty() && reports_.isSharedWith(list))
            reports_ = QList<Report>();
    }

    // The last pieces were not stored, or the caller changed its list without asking for them:
    // the next change compares every report, whatever it says it changed.
    void distrust()
    {
        ++revision_;
        offer_.reset();
        trusted_ = false;
    }

    // Forgets every piece (after the stored list was removed or replaced from elsewhere).
    void clear()
    {
        ++revision_;
        offer_.reset();
        reports_.clear();
        pieces_.clear();
        seededList_.clear();
        seededPieces_.clear();
        seededText_.clear();
        seeded_ = false;
        trusted_ = false;
    }

    // How many reports were encoded so far: what the tests and the benchmark count.
    quint64 encodedCount() const { return encoded_; }
    // Moves on with everything the list's owner tells (a seed, a change, a store): since every
    // change of the list is told, the list is as it was while this stays the same.
    quint64 revision() const { return revision_; }

    // One report's piece, written by the same list writer as a whole list, so the bytes agree.
    static QByteArray encodeOne(const Report &report, quint64 *counter = nullptr)
    {
        if (counter)
            ++*counter;
        QByteArray text = QJsonDocument(Report::listToJson(QList<Report>{report})).toJson(QJsonDocument::Compact);
        return text.mid(1, text.size() - 2);
    }

    // The elements of a JSON array's text, each as written; nothing when the text is not one
    // array. Only brackets, braces and strings are followed: the reader has checked the rest.
    static std::optional<QList<QByteArray>> splitArray(const QByteArray &text)
    {
        QList<QByteArray> elements;
        const char *data = text.constData();
        const qsizetype size = text.size();
        const auto blank = [](char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; };
        qsizetype i = 0;
        while (i < size && blank(data[i]))
            ++i;
        if (i >= size || data[i] != '[')
            return std::nullopt;
        ++i;
        int depth = 0;
        bool inString = false;
        qsizetype start = -1;
        qsizetype end = -1; // one past the last byte of the element so far
        for (; i < size; ++i) {
            const char c = data[i];
            if (inString) {
                if (c == '\\')
                    ++i;
                else if (c == '"')
                    inString = false;
                end = i + 1;
                continue;
            }
            if (blank(c))
                continue;
            if (depth == 0 && (c == ',' || c == ']')) {
                if (start >= 0)
                    elements.append(text.sliced(start, end - start));
                else if (c == ',' || !elements.isEmpty())
                    return std::nullopt; // an empty element
                start = -1;
                if (c == ']')
                    break;
                continue;
            }
            if (start < 0)
                start = i;
            if (c == '"')
                inString = true;
            else if (c == '[' || c == '{')
                ++depth;
            else if (c == ']' || c == '}')
                --depth;
            end = i + 1;
        }
        if (i >= size || depth != 0)
            return std::nullopt;
        return elements;
    }

private:
    QList<QByteArray> applyChange(const QList<Report> &list, ListChange change)
    {
        const qsizetype i = change.index;
        switch (change.kind) {
        case ListChange::Kind::appended: pieces_.append(encodeOne(list.last(), &encoded_)); break;
        case ListChange::Kind::replaced:
            // Without the held reports the report is encoded to be compared; equal bytes keep
            // the piece given before, so the store writes nothing.
            if (reports_.size() != pieces_.size() || !(reports_.at(i) == list.at(i))) {
                QByteArray piece = encodeOne(list.at(i), &encoded_);
                if (piece != pieces_.at(i))
                    pieces_[i] = std::move(piece);
            }
            break;
        case ListChange::Kind::removed: pieces_.removeAt(i); break;
        case ListChange::Kind::unknown: break;
        }
        // The caller's list, shared: it is what was stored, and costs no copy.
        reports_ = list;
        return pieces_;
    }

    QList<QByteArray> compareAll(const QList<Report> &list)
    {
        QList<QByteArray> pieces = compared(reports_, pieces_, list, &encoded_);
        // The caller's list, shared; the caller lets it go before changing its list in place
        // (release), so that change copies nothing.
        reports_ = list;
        pieces_ = pieces;
        trusted_ = true;
        return pieces;
    }

    // The pieces of `list`, each taken from the held ones where a report is equal to the one
    // held at the same place or under the same id, else encoded.
    static QList<QByteArray> compared(const QList<Report> &heldReports, const QList<QByteArray> &heldPieces,
                                      const QList<Report> &list, quint64 *encoded)
    {
        QList<QByteArray> pieces;
        pieces.reserve(list.size());
        QHash<QString, qsizetype> byId;
        bool indexed = false;
        const qsizetype before = std::min(heldReports.size(), heldPieces.size());
        // While every earlier report is where it was, a report past the old end is new (the
        // usual add): the old pieces are all taken, so looking them up by id is not needed.
        bool inPlace = true;
        for (qsizetype i = 0; i < list.size(); ++i) {
            const Report &report = list.at(i);
            qsizetype known = -1;
            if (i < before && heldReports.at(i) == report) {
                known = i;
            } else {
                // A report changed where it stands cannot reuse a piece; one moved, inserted or
                // past a removal may find its own under its id.
                const bool sameId = i < before && heldReports.at(i).id == report.id;
                if (i < before && !sameId)
                    inPlace = false;
                if (!sameId && !inPlace && !indexed) {
                    byId.reserve(before);
                    for (qsizetype j = 0; j < before; ++j)
                        byId.insert(heldReports.at(j).id, j);
                    indexed = true;
                }
                const qsizetype j = !sameId && indexed ? byId.value(report.id, -1) : -1;
                if (j >= 0 && heldReports.at(j) == report)
                    known = j;
            }
            pieces.append(known >= 0 ? heldPieces.at(known) : encodeOne(report, encoded));
        }
        return pieces;
    }

    void takeSeed()
    {
        if (!seeded_)
            return;
        std::optional<QList<QByteArray>> pieces =
            seededText_.isNull() ? std::optional<QList<QByteArray>>(seededPieces_) : splitArray(seededText_);
        if (pieces && pieces->size() == seededList_.size()) {
            reports_ = std::move(seededList_);
            pieces_ = std::move(*pieces);
            trusted_ = true;
        }
        seededList_.clear();
        seededPieces_.clear();
        seededText_ = QByteArray();
        seeded_ = false;
    }

    bool seeded_ = false;
    bool trusted_ = false; // what is held is the list as last stored
    QList<Report> seededList_;
    QList<QByteArray> seededPieces_;
    QByteArray seededText_;
    QList<Report> reports_;
    QList<QByteArray> pieces_;
    struct Offer {
        QList<Report> list;
        Made made;
    };
    std::optional<Offer> offer_;
    quint64 encoded_ = 0;
    quint64 revision_ = 0;
};

} // namespace quorvel
