// Text from a report, the server, another member or a link shows as written wherever it lands:
// labels, titles, tooltips, messages and sheets never read it as markup.
#include "screens/shell/shell_title_bar.h"
#include "services/loading_task_controller.h"
#include "theme/app_theme.h"
#include "widgets/kit/app_bar.h"
#include "widgets/kit/confirm.h"
#include "widgets/kit/drop_down.h"
#include "widgets/kit/elided_label.h"
#include "widgets/kit/empty_state.h"
#include "widgets/kit/form_parts.h"
#include "widgets/kit/snack_bar.h"
#include "widgets/kit/text_style.h"
#include "widgets/scouting/broken_parts_list.h"
#include "widgets/scouting/traits_widgets.h"

#include <QComboBox>
#include <QLabel>
#include <QTest>
#include <QTextDocument>
#include <QToolButton>
#include <functional>
#include <memory>

using namespace quorvel;

namespace {

// Read as markup, this loses its tags and keeps just the "x" as text, so a place that renders it
// cannot match the literal string. It starts with a known tag, which is enough for Qt to guess
// rich text.
const QString kMarkup = QStringLiteral("<b>x</b><img src=x>");

// What a member reads: rich text is rendered as Qt renders it, plain text stays as it is.
QString readAs(const QString &text, bool rich)
{
    if (!rich)
        return text;
    QTextDocument document;
    document.setHtml(text);
    return document.toPlainText();
}

// Follows the label's own choice: with AutoText, a label's default, Qt guesses from the text, so
// kMarkup would be rendered; with PlainText it stays literal.
QString shownBy(const QLabel *label)
{
    const Qt::TextFormat format = label->textFormat();
    return readAs(label->text(),
                  format == Qt::RichText || (format == Qt::AutoText && Qt::mightBeRichText(label->text())));
}

// A tooltip is rich whenever its text looks like markup.
QString tooltipOf(const QWidget *widget) { return readAs(widget->toolTip(), Qt::mightBeRichText(widget->toolTip())); }

// Searches the raw text and the rendered text, so a label that did read its text as markup is
// still found and fails later with a clear mismatch. Gives the first match, or null.
QLabel *labelShowing(QWidget *root, const QString &part)
{
    for (QLabel *label : root->findChildren<QLabel *>())
        if (label->text().contains(part) || shownBy(label).contains(part))
            return label;
    return nullptr;
}

// Each sink builds its widget in `host`, fed kMarkup, and returns what it shows and what that
// should read.
struct Sink {
    // Builds the widget as a child of `host`, which owns it from then on, so the host must outlive
    // the call.
    std::function<QString(QWidget *host)> shown;
    QString expected;
};

// The table is built afresh on every call, once for the row names and again in each row. That
// costs little: it stores functions, and no widget exists until one of them is called.
QHash<QString, Sink> sinks()
{
    QHash<QString, Sink> all;
    all.insert(QStringLiteral("broken part's remove tooltip"),
               {[](QWidget *host) {
                    auto *list = new BrokenPartsList(host);
                    list->setSelected({kMarkup});
                    return tooltipOf(list->findChild<QToolButton *>(QStringLiteral("removePart")));
                },
                QStringLiteral("Remove ") + kMarkup});
    all.insert(QStringLiteral("broken part's name"),
               {[](QWidget *host) {
                    auto *list = new BrokenPartsList(host);
                    list->setSelected({kMarkup});
                    // "x" is in the text whether or not the tags were rendered, so the label is
                    // found either way.
                    return shownBy(labelShowing(list, QStringLiteral("x")));
                },
                kMarkup});
    // The title is cut to the bar's width; its tooltip holds the whole of it.
    all.insert(QStringLiteral("title bar's task tooltip"),
               {[](QWidget *host) {
                    auto *tasks = new LoadingTaskController(host);
                    // The title is given the controller before the task starts, so it has to pick
                    // the task up from the change.
                    auto *title = new AppBarTitle(*tasks, host);
                    tasks->startTask(QStringLiteral("Switching to ") + kMarkup);
                    // A cut label draws its text as it is.
                    auto *label = title->findChild<ElidedLabel *>(QStringLiteral("appBarProgressTitle"));
                    return tooltipOf(label) + (label ? "|plain" : "|rich");
                },
                QStringLiteral("Switching to ") + kMarkup + QStringLiteral("|plain")});
    all.insert(QStringLiteral("app bar title"),
               {[](QWidget *host) {
                    auto *bar = new AppBar(host);
                    ElidedLabel *title = bar->setTitle(QStringLiteral("Resolve — Match #") + kMarkup, QStringLiteral("title"));
                    // Wide enough for the whole title. At a narrow width shownText() could be cut
                    // short and would differ for a reason that has nothing to do with markup.
                    title->resize(2000, 40);
                    return title->shownText();
                },
                QStringLiteral("Resolve — Match #") + kMarkup});
    all.insert(QStringLiteral("plain tooltip"),
               {[](QWidget *host) {
                    auto *button = new QToolButton(host);
                    // A tooltip has no text format to set, so Qt goes by the look of the text.
                    // Plain kMarkup would come back from tooltipOf() without its tags; what the
                    // helper sets has to read back as the literal text.
                    setPlainToolTip(button, kMarkup);
                    return tooltipOf(button);
                },
                kMarkup});
    all.insert(QStringLiteral("snack bar"),
               {[](QWidget *host) {
                    // Its message is drawn as it is, wrapped to the bar.
                    SnackBar *bar = SnackBarHost::ensure(host)->show(kMarkup);
                    auto *label = bar->findChild<ElidedLabel *>(QStringLiteral("snackBarText"));
                    label->resize(2000, 40);
                    return label->shownText();
                },
                kMarkup});
    all.insert(QStringLiteral("confirmation title and message"),
               {[](QWidget *host) {
                    ConfirmOptions options;
                    options.title = kMarkup;
                    // Here the markup sits in the middle of a sentence, as a name from outside
                    // would.
                    options.message =
                        QStringLiteral("You are already a member of \"") + kMarkup + QStringLiteral("\".");
                    auto *sheet = new ConfirmSheet(options, host);
                    // The message is drawn as it is, wrapped to the sheet's width.
                    auto *message = sheet->findChild<ElidedLabel *>(QStringLiteral("confirmMessage"));
                    message->resize(2000, 40);
                    // Title and message are joined with a bar so that one comparison covers both.
                    // They are read differently: the title as a label that could render markup,
                    // the message as the text it draws.
                    return shownBy(sheet->findChild<QLabel *>(QStringLiteral("confirmTitle"))) + QLatin1Char('|')
                        + message->shownText();
                },
                kMarkup + QStringLiteral("|You are already a member of \"") + kMarkup + QStringLiteral("\".")});
    all.insert(QStringLiteral("error box"),
               {[](QWidget *host) {
                    auto *box = new ErrorBox(QStringLiteral("error"), host);
                    box->setMessage(kMarkup);
                    return shownBy(box->label());
                },
                kMarkup});
    all.insert(QStringLiteral("empty state"),
               {[](QWidget *host) {
                    // Title and message get the same text, so the expected value is kMarkup twice
                    // with nothing between.
                    auto *empty = new EmptyState(QStringLiteral("event"), kMarkup, kMarkup, QString(), host);
                    return shownBy(empty->findChild<QLabel *>(QStringLiteral("emptyStateTitle")))
                        + shownBy(empty->findChild<QLabel *>(QStringLiteral("emptyStateMessage")));
                },
                kMarkup + kMarkup});
    all.insert(QStringLiteral("pulled trait's chip"),
               {[](QWidget *host) {
                    // Name and value both carry the markup, and each has its own cut label, hence
                    // two parts in the expected text.
                    auto *view = new TraitsReadView({RobotTrait{kMarkup, kMarkup}}, host);
                    // Cut labels draw their text as it is; their tooltips stay plain too.
                    QStringList shown;
                    for (ElidedLabel *label : view->findChildren<ElidedLabel *>()) {
                        // At 20 pixels the text cannot fit, which brings up the tooltip with the
                        // whole of it.
                        label->resize(20, label->height());
                        label->setFullTextTip(true); // measured again at that width: cut
                        // A tooltip that was rendered, or is missing, differs from the label's
                        // text. Returning the message in place of the text makes the comparison
                        // fail and prints what the tooltip read as.
                        if (tooltipOf(label) != label->text())
                            return QStringLiteral("tooltip read as markup: ") + tooltipOf(label);
                        // Spaces around the text are layout and not part of what is compared.
                        shown << label->text().trimmed();
                    }
                    return shown.join(QLatin1Char('|'));
                },
                kMarkup + QLatin1Char('|') + kMarkup});
    all.insert(QStringLiteral("pulled trait's edit row"),
               {[](QWidget *host) {
                    auto *row = new TraitEditRow(RobotTrait{kMarkup, kMarkup}, host);
                    auto *name = row->findChild<ElidedLabel *>(QStringLiteral("traitName"));
                    name->resize(2000, 40);
                    // The name is read as drawn, the value as the current entry of the row's
                    // drop-down.
                    return name->shownText() + QLatin1Char('|') + row->values()->currentText();
                },
                kMarkup + QLatin1Char('|') + kMarkup});
    return all;
}

} // namespace

class TstPlainOutsideText : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // The theme is set once, before any row builds a widget.
    void initTestCase() { AppTheme::apply(*qApp, AppTheme::buildLight(false, false, 0xFFE65100)); }

    void sinkShowsTheLiteralText_data()
    {
        QTest::addColumn<QString>("sink");
        QStringList names = sinks().keys();
        // A hash gives its keys in no fixed order; sorting keeps the rows in the same order from
        // run to run.
        names.sort();
        for (const QString &name : names)
            QTest::newRow(qPrintable(name)) << name;
    }
    // Looks its sink up by name, builds it in a window of its own and compares what it shows with
    // the literal text. The host is local, so the widgets go with it when the row ends.
    void sinkShowsTheLiteralText()
    {
        QFETCH(QString, sink);
        QWidget host;
        host.resize(640, 480);
        host.show();
        QVERIFY(QTest::qWaitForWindowExposed(&host));
        // The name came from this same table, so the lookup finds it; an unknown name would give a
        // sink with no function to call.
        const Sink s = sinks().value(sink);
        QCOMPARE(s.shown(&host), s.expected);
    }
};

QTEST_MAIN(TstPlainOutsideText)
#include "tst_plain_outside_text.moc"
