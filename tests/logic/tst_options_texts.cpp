// Texts the Options tab computes: the account card's name and avatar, the invitation, the
// location label, the swatch mark's contrast and the map's projection.
#include "logic/account_name.h"
#include "logic/colour_contrast.h"
#include "logic/map_geometry.h"
#include "logic/team_invite.h"

#include <QTest>

using namespace quorvel;

// Each slot whose name ends in _data fills the table for the slot of the same name without the
// ending. Qt Test pairs them by name and runs the second once per row, so both must be renamed
// together.
class TstOptionsTexts : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void accountName_data()
    {
        QTest::addColumn<bool>("signedIn");
        // Optional, so that a missing address and a present but odd one can be told apart; the two
        // lead to different names below.
        QTest::addColumn<std::optional<QString>>("email");
        QTest::addColumn<QString>("username");
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("avatar");
        // For a signed-in user the part before the @ wins over the user name "Ann".
        QTest::newRow("e-mail local part") << true << std::optional<QString>("ann.lee@example.org") << "Ann"
                                           << "ann.lee" << "A";
        QTest::newRow("e-mail without @") << true << std::optional<QString>("bob") << "" << "bob" << "B";
        // An address that is present but starts with @ gives an empty name. The user name "Ann"
        // does not step in, and the avatar falls back to "?".
        QTest::newRow("empty local part") << true << std::optional<QString>("@example.org") << "Ann" << "" << "?";
        QTest::newRow("signed in, no e-mail") << true << std::optional<QString>() << "Cy" << "Cy" << "C";
        // A guest's address is ignored even when there is one; only the user name counts.
        QTest::newRow("guest with a name") << false << std::optional<QString>("x@y.z") << "dana" << "dana" << "D";
        QTest::newRow("guest without a name") << false << std::optional<QString>() << "" << "Guest" << "G";
    }
    void accountName()
    {
        QFETCH(bool, signedIn);
        QFETCH(std::optional<QString>, email);
        QFETCH(QString, username);
        QFETCH(QString, name);
        QFETCH(QString, avatar);
        const QString shown = accountCardName(signedIn, email, username);
        QCOMPARE(shown, name);
        QCOMPARE(avatarLetter(shown), avatar);
    }

    // Signing in again after the session ended: the account ids decide, else the e-mail
    // addresses; with neither the sign-in counts as another account.
    void sameAccount_data()
    {
        using Text = std::optional<QString>;
        QTest::addColumn<Text>("knownId");
        QTest::addColumn<Text>("knownEmail");
        QTest::addColumn<Text>("newId");
        QTest::addColumn<Text>("newEmail");
        QTest::addColumn<bool>("same");
        // A typed empty value is needed because the row's << operator checks the type against the
        // column, and a bare std::nullopt is not an optional string.
        const Text none;
        QTest::newRow("same id") << Text("u1") << Text("a@x.org") << Text("u1") << none << true;
        // The addresses are equal, yet different ids make this another account.
        QTest::newRow("ids decide over e-mails")
            << Text("u1") << Text("a@x.org") << Text("u2") << Text("a@x.org") << false;
        QTest::newRow("no new id: e-mails, case aside")
            << Text("u1") << Text("Ann@X.org") << none << Text(" ann@x.org") << true;
        QTest::newRow("no new id, other e-mail") << Text("u1") << Text("a@x.org") << none << Text("b@x.org") << false;
        // One side has only an id and the other only an address. Nothing of the same kind can be
        // compared, so the answer is false.
        QTest::newRow("nothing to compare") << Text("u1") << none << none << Text("a@x.org") << false;
        QTest::newRow("empty ids do not count") << Text("") << Text("a@x.org") << Text("") << Text("a@x.org") << true;
    }
    void sameAccount()
    {
        using Text = std::optional<QString>;
        QFETCH(Text, knownId);
        QFETCH(Text, knownEmail);
        QFETCH(Text, newId);
        QFETCH(Text, newEmail);
        QFETCH(bool, same);
        QCOMPARE(isSameAccount(knownId, knownEmail, newId, newEmail), same);
    }

    void invitation()
    {
        // joinLink takes a bare host name and adds the scheme and the path itself. The finished
        // link is then passed to inviteText, which does not build its own.
        const QString link = joinLink("quorvel.app", "JOIN99");
        QCOMPARE(link, QStringLiteral("https://quorvel.app/join/JOIN99"));
        QCOMPARE(inviteSubject("Stand-in Robotics"), QStringLiteral("Join Stand-in Robotics on Quorvel"));
        QCOMPARE(inviteText("Stand-in Robotics", "JOIN99", link),
                 QStringLiteral("Join my Quorvel team \"Stand-in Robotics\"!\n\nTap the link to auto-join:\n"
                                "https://quorvel.app/join/JOIN99\n\nOr enter code JOIN99 manually in the app."));
    }

    void joinCodeIsOnePathSegment_data()
    {
        QTest::addColumn<QString>("code");
        QTest::addColumn<QString>("link");
        QTest::newRow("slash and dots") << "../admin" << "https://h/join/..%2Fadmin";
        // Unencoded, the '?' would start a query and the '#' a fragment, and the path would end at
        // "A".
        QTest::newRow("query and fragment") << "A?b=1#c" << "https://h/join/A%3Fb%3D1%23c";
        // The percent sign itself has to be encoded, or the reader of the link would try to decode
        // the characters after it. A blank becomes %20, not a plus sign.
        QTest::newRow("percent and blank") << "50% off" << "https://h/join/50%25%20off";
        QTest::newRow("empty") << "" << "https://h/join/";
    }
    void joinCodeIsOnePathSegment()
    {
        QFETCH(QString, code);
        QFETCH(QString, link);
        QCOMPARE(joinLink("h", code), link);
    }

    void locationLabel_data()
    {
        QTest::addColumn<double>("lat");
        QTest::addColumn<double>("lon");
        QTest::addColumn<QString>("label");
        QTest::newRow("start") << 21.3069 << -157.8583 << "21.30690, -157.85830";
        QTest::newRow("zero") << 0.0 << 0.0 << "0.00000, 0.00000";
        QTest::newRow("south east") << -33.5 << 151.25 << "-33.50000, 151.25000";
        // Rounded to five decimals, -0.000001 would print as "-0.00000"; the minus sign has to go
        // once the shown number is zero.
        QTest::newRow("tiny negative") << -0.000001 << 0.000004 << "0.00000, 0.00000";
    }
    void locationLabel()
    {
        QFETCH(double, lat);
        QFETCH(double, lon);
        QFETCH(QString, label);
        // The qualified name is required: inside the class, the test slot of the same name hides
        // the function under test.
        QCOMPARE(quorvel::locationLabel(GeoPoint{lat, lon}), label);
    }

    void markContrast_data()
    {
        QTest::addColumn<int>("r");
        QTest::addColumn<int>("g");
        QTest::addColumn<int>("b");
        QTest::addColumn<bool>("dark");
        QTest::newRow("yellow") << 0xFF << 0xEB << 0x3B << true;
        QTest::newRow("white") << 0xFF << 0xFF << 0xFF << true;
        QTest::newRow("indigo") << 0x3F << 0x51 << 0xB5 << false;
        QTest::newRow("black") << 0 << 0 << 0 << false;
        // Mid grey 0x9E: luminance about 0.34, still white.
        QTest::newRow("just under") << 0x9E << 0x9E << 0x9E << false;
        // For grey 0xA2 the luminance is about 0.36, so the limit between a white and a dark mark
        // lies between this row and the one before.
        QTest::newRow("just over") << 0xA2 << 0xA2 << 0xA2 << true;
    }
    void markContrast()
    {
        QFETCH(int, r);
        QFETCH(int, g);
        QFETCH(int, b);
        QFETCH(bool, dark);
        QCOMPARE(wantsDarkMark(r, g, b), dark);
    }

    void projectionRoundTrips()
    {
        // The points cover both signs of latitude and longitude, the origin, and a place just
        // short of the 180 degree meridian.
        for (const GeoPoint p : {GeoPoint{21.3069, -157.8583}, GeoPoint{-33.5, 151.25}, GeoPoint{0, 0},
                                 GeoPoint{60.1, 179.9}}) {
            for (int z : {3, 15, 18}) {
                const GeoPoint back = fromWorldPixel(toWorldPixel(p, z), z);
                // The way there and back goes through floating-point trigonometry, so exact
                // equality cannot be asked for. 1e-9 degrees of latitude is about a tenth of a
                // millimetre on the ground.
                QVERIFY(qAbs(back.latitude - p.latitude) < 1e-9);
                QVERIFY(qAbs(back.longitude - p.longitude) < 1e-9);
            }
        }
        // The tile of a known point: Honolulu at zoom 15 lies in tile (2015, 14398).
        const WorldPixel px = toWorldPixel(GeoPoint{21.3069, -157.8583}, 15);
        // The round trip would also pass if both directions shared the same mistake; this fixed
        // tile rules that out. For x: (180 - 157.8583) / 360 × 2^15 = 2015.4, cut to 2015.
        QCOMPARE(int(px.x / kTileSize), 2015);
        QCOMPARE(int(px.y / kTileSize), 14398);
    }
};

QTEST_GUILESS_MAIN(TstOptionsTexts)
#include "tst_options_texts.moc"
