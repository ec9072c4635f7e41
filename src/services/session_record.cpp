#include "services/session_record.h"

#include "base/log.h"
#include "logic/session_fingerprint.h"
#include "platform/preferences_store.h"

namespace quorvel {

namespace {

const QString kRecordKey = QStringLiteral("sessionRecord");

// A long run renews its tokens many times; only the latest can be in the keyring. Dropping an
// older mark of the session in use can only make a start ask for a new sign-in.
constexpr qsizetype kMarksKept = 16;

} // namespace

void SessionRecord::attach(PreferencesStore *store)
{
    store_ = store;
    if (!store_)
        return;
    const std::optional<QStringList> stored = store_->getStringList(kRecordKey);
    kept_ = stored.has_value();
    // Without a stored record, what was noted while none was attached stands until it is saved.
    if (stored)
        marks_ = *stored;
}

bool SessionRecord::holds(const std::optional<QString> &secret) const
{
    return secret && !secret->isEmpty() && marks_.contains(sessionFingerprint(*secret));
}

void SessionRecord::adopt(const std::optional<QString> &secret)
{
    if (kept_ || !secret || secret->isEmpty())
        return;
    const QString mark = sessionFingerprint(*secret);
    if (!marks_.contains(mark))
        marks_.append(mark);
}

void SessionRecord::note(const QString &secret)
{
    if (secret.isEmpty())
        return;
    const QString mark = sessionFingerprint(secret);
    if (marks_.contains(mark) && kept_)
        return;
    marks_.removeAll(mark);
    marks_.append(mark);
    if (marks_.size() > kMarksKept)
        marks_.remove(0, marks_.size() - kMarksKept);
    save();
}

void SessionRecord::restart(const QString &secret)
{
    marks_.clear();
    note(secret);
    if (secret.isEmpty())
        save();
}

void SessionRecord::clear()
{
    marks_.clear();
    save();
}

void SessionRecord::save()
{
    if (!store_)
        return;
    kept_ = true;
    if (!store_->setStringList(kRecordKey, marks_))
        qCWarning(lcAuth).noquote() << QStringLiteral("SessionRecord: the record could not be stored: ")
                + store_->lastError();
}

} // namespace quorvel
