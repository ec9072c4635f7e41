/*
 * Parses one flat JSON object in a single forward pass over its bytes and hands each key and value
 * to a callback. Reader keeps only a current position and an end, and its methods move that
 * position as they accept input. The object method drives the loop, value picks a parser from the
 * first byte, and the result is wrapped in a FlatValue, which becomes a QJsonValue only on
 * request. A failure at any level passes up as false or an empty optional and ends the parse, with
 * no attempt to resume.
 */
#include "models/flat_json.h"

#include <optional>

namespace quorvel::detail {

// Each factory sets the type and fills the one storage member that belongs to it; the others stay
// at their defaults.
FlatValue FlatValue::text(QString text)
{
    FlatValue v;
    v.type_ = QJsonValue::String;
    v.text_ = std::move(text);
    return v;
}

FlatValue FlatValue::scalar(QJsonValue value)
{
    FlatValue v;
    // The type has to be taken before the value is moved from on the next line.
    v.type_ = value.type();
    v.scalar_ = std::move(value);
    return v;
}

FlatValue FlatValue::texts(QStringList list)
{
    FlatValue v;
    v.type_ = QJsonValue::Array;
    v.list_ = std::move(list);
    return v;
}

FlatValue::operator QJsonValue() const
{
    // Text and lists are turned into JSON values at each conversion, so a reader that uses only
    // type and toString avoids that work.
    switch (type_) {
    case QJsonValue::String: return QJsonValue(text_);
    case QJsonValue::Array: return QJsonValue(QJsonArray::fromStringList(list_));
    default: return scalar_;
    }
}

namespace {

// Whether [p, end) is UTF-8 as the standard defines it (no overlong forms, no surrogates, nothing
// above U+10FFFF).
bool validUtf8(const unsigned char *p, const unsigned char *end)
{
    while (p < end) {
        const unsigned char c = *p++;
        if (c < 0x80)
            continue;
        int more;
        // The narrowed ranges shut out bad forms: E0 80 is overlong because 80 is below A0, ED A0
        // would start a surrogate, and F4 90 would lie above U+10FFFF.
        unsigned char low = 0x80, high = 0xBF; // the allowed range of the second byte
        // Lead bytes 80 to C1 match no branch and fail: they are stray continuation bytes or could
        // only start overlong forms.
        if (c >= 0xC2 && c <= 0xDF) {
            more = 1;
        } else if (c >= 0xE0 && c <= 0xEF) {
            more = 2;
            if (c == 0xE0)
                low = 0xA0;
            else if (c == 0xED)
                high = 0x9F;
        } else if (c >= 0xF0 && c <= 0xF4) {
            more = 3;
            if (c == 0xF0)
                low = 0x90;
            else if (c == 0xF4)
                high = 0x8F;
        } else {
            return false;
        }
        // The length test must come first, since it guarantees that the second byte exists before
        // it is read.
        if (end - p < more || *p < low || *p > high)
            return false;
        ++p;
        // Starts at 1 because the second byte has already been checked against its own range.
        for (int i = 1; i < more; ++i, ++p) {
            if (*p < 0x80 || *p > 0xBF)
                return false;
        }
    }
    return true;
}

class Reader {
public:
    // Only pointers are kept, so the text must outlive the Reader and every key view handed to the
    // callback.
    explicit Reader(QByteArrayView text)
        : p_(reinterpret_cast<const unsigned char *>(text.data()))
        , end_(p_ + text.size())
    {}

    bool object(const std::function<void(QByteArrayView, const FlatValue &)> &member)
    {
        if (!take('{'))
            return false;
        if (!take('}')) {
            // A comma must be followed by another quoted key, so {"a":1,} fails at the closing
            // brace.
            do {
                QByteArrayView key;
                if (!take('"') || !rawKey(key) || !take(':'))
                    return false;
                const std::optional<FlatValue> value = this->value();
                if (!value)
                    return false;
                member(key, *value);
            } while (take(','));
            if (!take('}'))
                return false;
        }
        space();
        // Whitespace may follow the closing brace; any other trailing byte makes the whole read
        // fail.
        return p_ == end_;
    }

private:
    void space()
    {
        while (p_ < end_ && (*p_ == ' ' || *p_ == '\t' || *p_ == '\n' || *p_ == '\r'))
            ++p_;
    }

    bool take(char c)
    {
        // On a mismatch only whitespace is consumed, so the caller can go on to test for a
        // different character at the same place.
        space();
        if (p_ < end_ && *p_ == static_cast<unsigned char>(c)) {
            ++p_;
            return true;
        }
        return false;
    }

    bool literal(const char *word)
    {
        // What follows the word is not examined here. In "truex" the word is accepted and the x
        // then fails the caller's next take.
        for (; *word; ++word, ++p_) {
            if (p_ == end_ || *p_ != static_cast<unsigned char>(*word))
                return false;
        }
        return true;
    }

    // A key after its opening quote, without escapes.
    bool rawKey(QByteArrayView &key)
    {
        const unsigned char *start = p_;
        bool ascii = true;
        for (; p_ < end_ && *p_ != '"'; ++p_) {
            // Since a backslash ends the read, the next quote is certain to be the end of the key
            // and the raw bytes can be used as they stand.
            if (*p_ == '\\' || *p_ < 0x20)
                return false;
            ascii = ascii && *p_ < 0x80;
        }
        // Pure ASCII is valid UTF-8 already, so the slower check runs only when a byte of 80 or
        // above was seen.
        if (p_ == end_ || (!ascii && !validUtf8(start, p_)))
            return false;
        key = QByteArrayView(reinterpret_cast<const char *>(start), p_ - start);
        ++p_;
        return true;
    }

    // A text value after its opening quote.
    std::optional<QString> text()
    {
        const unsigned char *start = p_;
        bool ascii = true;
        bool escaped = false;
        for (; p_ < end_ && *p_ != '"'; ++p_) {
            if (*p_ < 0x20)
                return std::nullopt;
            if (*p_ == '\\') {
                ++p_;
                if (p_ == end_ || !QByteArrayView("\"\\/bfnrt").contains(char(*p_)))
                    return std::nullopt;
                escaped = true;
            }
            ascii = ascii && *p_ < 0x80;
        }
        if (p_ == end_ || (!ascii && !validUtf8(start, p_)))
            return std::nullopt;
        const auto *raw = reinterpret_cast<const char *>(start);
        const qsizetype size = p_ - start;
        ++p_;
        // For ASCII, Latin-1 and UTF-8 decoding give the same string, so the simpler conversion is
        // enough.
        if (!escaped)
            return ascii ? QString::fromLatin1(raw, size) : QString::fromUtf8(raw, size);
        QByteArray plain;
        plain.reserve(size);
        // The scan above ensured that a character follows each backslash, so raw[++i] stays in
        // bounds. Bytes of multi-byte UTF-8 characters are all 80 or above and cannot be mistaken
        // for a backslash.
        for (qsizetype i = 0; i < size; ++i) {
            char c = raw[i];
            if (c == '\\') {
                switch (raw[++i]) {
                case 'b': c = '\b'; break;
                case 'f': c = '\f'; break;
                case 'n': c = '\n'; break;
                case 'r': c = '\r'; break;
                case 't': c = '\t'; break;
                default: c = raw[i]; break; // " \ /
                }
            }
            plain.append(c);
        }
        return QString::fromUtf8(plain);
    }

    bool digit() const { return p_ < end_ && *p_ >= '0' && *p_ <= '9'; }

    // A number as JSON writes it: a whole number, or one with a fraction (a half rating). An
    // exponent, or more digits than a qint64 or a double surely holds, is declined.
    std::optional<FlatValue> number()
    {
        const unsigned char *start = p_;
        const bool negative = p_ < end_ && *p_ == '-';
        if (negative)
            ++p_;
        if (!digit())
            return std::nullopt;
        qint64 n = 0;
        int digits = 0;
        // A leading zero stands alone and is not counted as a digit. For 01 this returns 0, and
        // the remaining 1 then fails the caller's next take.
        if (*p_ == '0') {
            ++p_;
        } else {
            for (; digit(); ++p_, ++digits) {
                // At most 15 digits are taken, up to 999999999999999, which fits a qint64 and is
                // exact in a double. The 16th digit declines the number.
                if (digits == 15)
                    return std::nullopt;
                n = n * 10 + (*p_ - '0');
            }
        }
        if (p_ < end_ && (*p_ == 'e' || *p_ == 'E'))
            return std::nullopt;
        if (p_ == end_ || *p_ != '.')
            return FlatValue::scalar(QJsonValue(negative ? -n : n));
        ++p_;
        if (!digit())
            return std::nullopt;
        // The count carries on from the whole part: 12.5 reaches 3, and the limit of 15 covers
        // both sides of the point.
        for (; digit(); ++p_, ++digits) {
            if (digits == 15)
                return std::nullopt;
        }
        if (p_ < end_ && (*p_ == 'e' || *p_ == 'E'))
            return std::nullopt;
        bool ok = false;
        // Converts the whole slice with its sign, so n plays no part in the fractional result.
        const double d = QByteArrayView(reinterpret_cast<const char *>(start), p_ - start).toDouble(&ok);
        return ok ? std::optional(FlatValue::scalar(QJsonValue(d))) : std::nullopt;
    }

    std::optional<FlatValue> value()
    {
        space();
        if (p_ == end_)
            return std::nullopt;
        switch (*p_) {
        case '"': {
            ++p_;
            std::optional<QString> t = text();
            return t ? std::optional(FlatValue::text(std::move(*t))) : std::nullopt;
        }
        case 't': return literal("true") ? std::optional(FlatValue::scalar(QJsonValue(true))) : std::nullopt;
        case 'f': return literal("false") ? std::optional(FlatValue::scalar(QJsonValue(false))) : std::nullopt;
        case 'n': return literal("null") ? std::optional(FlatValue::scalar(QJsonValue(QJsonValue::Null))) : std::nullopt;
        case '[': {
            ++p_;
            QStringList list;
            if (!take(']')) {
                // Each element must open with a quote, so a number or nested list inside the
                // brackets fails at once.
                do {
                    if (!take('"'))
                        return std::nullopt;
                    std::optional<QString> t = text();
                    if (!t)
                        return std::nullopt;
                    list.append(std::move(*t));
                } while (take(','));
                if (!take(']'))
                    return std::nullopt;
            }
            return FlatValue::texts(std::move(list));
        }
        // Anything else is tried as a number, which also turns away a nested object, since a brace
        // is neither a minus sign nor a digit.
        default: return number();
        }
    }

    const unsigned char *p_;
    const unsigned char *end_;
};

} // namespace

bool readFlatObject(QByteArrayView text, const std::function<void(QByteArrayView key, const FlatValue &value)> &member)
{
    return Reader(text).object(member);
}

} // namespace quorvel::detail
