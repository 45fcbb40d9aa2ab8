/*
 * Tests a handler that keeps update records for four programs, four plugins and 26 firmware device
 * types, fills them from JSON catalogue objects and tracks attached devices per type. Each test
 * builds its own handler through makeModel, drives its update, add, remove and set calls, then
 * reads the records back through the getters. The fields overloads flatten a record into a map
 * keyed by member name, so data-driven rows name only the members they check and matches compares
 * just those. Values not yet known hold the text "N/A", and tests expect that exact text to be
 * stored even while a translation is installed.
 */
#include "app/catalogue/UpdaterInformationHandler.h"
#include "app/updater/DeviceTypeRules.h"
#include "app/updater/VersionComparison.h"

#include <QtTest>

#include <QJsonDocument>
#include <QTranslator>

namespace {

// Unknown versions, dates and pages hold this exact text, so tests compare stored members against
// it directly rather than against any translated display text.
const QString Marker = QStringLiteral("N/A");

// Aborts the whole run with qFatal on a JSON syntax error. Without that, a typo in a row would
// yield an empty object and pass as a "missing entry" case. Every input here has an object at the
// top level, which document.object() returns.
QJsonObject object(const char* json)
{
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(json, &error);
    if (error.error != QJsonParseError::NoError)
        qFatal("bad test JSON: %s", json);
    return document.object();
}

// Keys match the names used in the expected maps of the data rows. The urls and filters members go
// in as list variants, which matches compares item by item.
QVariantMap fields(const FirmwareInformation& r)
{
    return { { "deviceType", r.deviceType },
             { "name", r.name },
             { "motherboardInstalledVersion", r.motherboardInstalledVersion },
             { "motherboardAvailableVersion", r.motherboardAvailableVersion },
             { "channelInstalledVersion", r.channelInstalledVersion },
             { "channelAvailableVersion", r.channelAvailableVersion },
             { "bootloaderVersion", r.bootloaderVersion },
             { "date", r.date },
             { "urls", r.urls },
             { "filters", r.filters },
             { "webPage", r.webPage },
             { "uid", r.uid } };
}

// The description is left out, because construction checks it on its own.
QVariantMap fields(const SoftwareInformation& r)
{
    return { { "id", r.id },
             { "name", r.name },
             { "installedVersion", r.installedVersion },
             { "stableVersion", r.stableVersion },
             { "betaVersion", r.betaVersion },
             { "date", r.date },
             { "urls", r.urls },
             { "webPage", r.webPage } };
}

// Uses the same keys as the software map where the members match, so rows for both kinds read
// alike.
QVariantMap fields(const PluginInformation& r)
{
    return { { "id", r.id },
             { "name", r.name },
             { "installedVersion", r.installedVersion },
             { "availableVersion", r.availableVersion },
             { "date", r.date },
             { "urls", r.urls },
             { "webPage", r.webPage } };
}

// Only the fields the row names are compared.
bool matches(const QVariantMap& actual, const QVariantMap& expected, QString* mismatch)
{
    // Walks the expected keys only, so members a row does not name are never compared. An expected
    // key that is absent from actual compares against an invalid QVariant and fails.
    for (auto it = expected.cbegin(); it != expected.cend(); ++it) {
        const QVariant value = actual.value(it.key());
        // List expectations convert both sides with toStringList, so only the texts and their
        // order count. Other values use QVariant equality, e.g. the row text "1.2" against the
        // stored QString "1.2".
        const bool same = it.value().typeId() == QMetaType::QStringList
                              ? value.toStringList() == it.value().toStringList()
                              : value == it.value();
        // Both values are printed through toStringList joined by '|': text prints as itself, and a
        // list such as {"u1","u2"} prints as "u1|u2".
        if (!same) {
            *mismatch = QStringLiteral("%1: got \"%2\", expected \"%3\"")
                            .arg(it.key(), value.toStringList().join(QLatin1Char('|')),
                                 it.value().toStringList().join(QLatin1Char('|')));
            // Stops at the first differing member, so a failure message reports one field.
            return false;
        }
    }
    return true;
}

// Keeps list order, so one QCOMPARE checks both which devices are present and their order. A
// type's record with no device attached contributes an empty uid.
QStringList uids(const QList<FirmwareInformation>& list)
{
    QStringList result;
    for (const FirmwareInformation& information : list)
        result.append(information.uid);
    return result;
}

// Gives "N/A" another text, as a loaded translation would.
class MarkerTranslator : public QTranslator
{
public:
    // Returns "n/d" only for the "N/A" text in the "ProgressDialog" context. For everything else
    // it returns an empty string, which QCoreApplication::translate treats as no translation, so
    // the source text is used.
    QString translate(const char* context, const char* sourceText, const char*, int) const override
    {
        if (qstrcmp(context, "ProgressDialog") == 0 && qstrcmp(sourceText, "N/A") == 0)
            return QStringLiteral("n/d");
        return {};
    }
    // A QTranslator with nothing loaded reports itself as empty, and installTranslator then
    // returns false. Answering false here lets the installation at the start of
    // markerIsStoredUntranslated succeed.
    bool isEmpty() const override { return false; }
};

} // namespace

// Every slot builds a fresh handler, so no state carries from one test to the next.
class TestUpdaterInformationHandler : public QObject
{
    Q_OBJECT

private:
    // Per construction, the three versions become the installed versions of software ids 0, 2 and
    // 3, in that order. The caller or the given parent owns the result.
    static UpdaterInformationHandler* makeModel(QObject* parent)
    {
        return new UpdaterInformationHandler(QStringLiteral("4.2.0.1"), QStringLiteral("2.1"), QStringLiteral("0.9"),
                                             parent);
    }

private slots:
    // Checks the state before any catalogue arrives: the parent link, then one default record for
    // each software id, plugin id and device type.
    void construction()
    {
        QObject owner;
        const UpdaterInformationHandler* model = makeModel(&owner);
        QCOMPARE(model->parent(), &owner);

        // The empty entry only fills place 1. Software id 1 gets an installed version that is none
        // of the constructor's arguments, and the check that follows the first loop only requires
        // it to be non-empty.
        const QStringList installed { "4.2.0.1", "", "2.1", "0.9" };
        for (int id = 0; id < 4; ++id) {
            const SoftwareInformation software = model->getSoftwareInformation(id);
            QCOMPARE(software.id, id);
            QCOMPARE(software.name, SoftwareNames.value(nsUpdater::SoftwareIdentifier(id)));
            if (id != 1)
                QCOMPARE(software.installedVersion, installed.at(id));
            QCOMPARE(software.stableVersion, Marker);
            QCOMPARE(software.betaVersion, Marker);
            QCOMPARE(software.date, Marker);
            QCOMPARE(software.urls, QStringList());
            QCOMPARE(software.webPage, SoftwareWebPages.value(nsUpdater::SoftwareIdentifier(id)));
            QVERIFY(!software.description.isEmpty());
        }
        QVERIFY(!model->getSoftwareInformation(1).installedVersion.isEmpty());
        // The markers after the analysis program's name are filled, never shown.
        const QString analysis = model->getSoftwareInformation(3).description;
        QVERIFY2(!analysis.contains(QLatin1Char('%')), qPrintable(analysis));
        QCOMPARE(analysis.count(QStringLiteral("velim ")), 2);

        for (int id = 0; id < 4; ++id) {
            const PluginInformation plugin = model->getPluginInformation(id);
            QCOMPARE(plugin.id, id);
            QCOMPARE(plugin.name, PluginNames.value(nsUpdater::PluginIdentifier(id)));
            QCOMPARE(plugin.installedVersion, Marker);
            QCOMPARE(plugin.availableVersion, Marker);
            QCOMPARE(plugin.date, Marker);
            QCOMPARE(plugin.webPage, AcquisitionSoftwareWebPage);
        }

        // Types 0 to 25 each start with exactly one record that has an empty uid and the marker in
        // every version and in the date. This record holds catalogue data until a device of that
        // type is attached.
        for (int type = 0; type < 26; ++type) {
            const QList<FirmwareInformation> list = model->getFirmwareInformationList(type);
            QCOMPARE(list.size(), 1);
            const FirmwareInformation& record = list.first();
            QCOMPARE(record.deviceType, type);
            QCOMPARE(record.name, DeviceTypeRules::displayName(type));
            for (const QString& version : { record.motherboardInstalledVersion, record.motherboardAvailableVersion,
                                            record.channelInstalledVersion, record.channelAvailableVersion,
                                            record.bootloaderVersion, record.date })
                QCOMPARE(version, Marker);
            QCOMPARE(record.urls, QStringList());
            QCOMPARE(record.filters, QStringList());
            QCOMPARE(record.webPage, DeviceTypeRules::webPage(type));
            QCOMPARE(record.uid, QString());
        }
    }

    // Ids outside the tables give default-constructed records: software 4 lies past 0–3 and plugin
    // -1 lies below 0. Firmware type 26 gives an empty list rather than a record.
    void unknownIdentifiersGiveDefaultRecords()
    {
        const QScopedPointer<UpdaterInformationHandler> model(makeModel(nullptr));
        QCOMPARE(fields(model->getSoftwareInformation(4)), fields(SoftwareInformation()));
        QCOMPARE(fields(model->getPluginInformation(-1)), fields(PluginInformation()));
        QCOMPARE(model->getFirmwareInformationList(26).size(), 0);
        QCOMPARE(model->getSoftwareInformation(4).name, QString());
        QCOMPARE(model->getPluginInformation(-1).urls, QStringList());
    }

    // The translator is installed before the handler is built, so any marker translated during
    // construction would be stored as "n/d".
    void markerIsStoredUntranslated()
    {
        // Records made under another language still compare against the marker.
        MarkerTranslator translator;
        QVERIFY(QCoreApplication::installTranslator(&translator));
        const QScopedPointer<UpdaterInformationHandler> model(makeModel(nullptr));
        const SoftwareInformation software = model->getSoftwareInformation(0);
        // displayVersion translates the marker in the "ProgressDialog" context at display time, so
        // the translated text appears here while the stored member keeps "N/A".
        QCOMPARE(nsUpdater::displayVersion(software.stableVersion), QStringLiteral("n/d"));
        // The translator is removed before the remaining checks, so they run under the source
        // language.
        QCoreApplication::removeTranslator(&translator);
        QCOMPARE(software.stableVersion, Marker);
        QCOMPARE(model->getPluginInformation(2).availableVersion, Marker);
        QCOMPARE(model->getFirmwareInformationList(7).first().bootloaderVersion, Marker);
        // isNewerVersion returns false with the marker as its second argument, checked here
        // against "1.0".
        QVERIFY(!nsUpdater::isNewerVersion(QStringLiteral("1.0"), software.stableVersion));
    }

    // kind picks which update and getter pair to call, id picks the record, and expected lists
    // only the members the row checks.
    void catalogueFormats_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<int>("id");
        QTest::addColumn<QByteArray>("json");
        QTest::addColumn<QVariantMap>("expected");

        // Expected wherever a list member is missing or has the wrong type: the stored list is
        // then empty, not left at its earlier value.
        const QStringList none;
        // Firmware catalogue.
        QTest::newRow("firmware: full entry")
            << "firmware" << 1
            << QByteArray(
                   R"({"Firmwares":0,"1":{"Version":["1.2","3.4"],"Date":"2025-03-01","URLS":["u1","u2"],"Filters":["f*.hex"]}})")
            << QVariantMap { { "motherboardAvailableVersion", "1.2" },
                             { "channelAvailableVersion", "3.4" },
                             { "date", "2025-03-01" },
                             { "urls", QStringList { "u1", "u2" } },
                             { "filters", QStringList { "f*.hex" } },
                             { "motherboardInstalledVersion", Marker },
                             { "webPage", DeviceTypeRules::webPage(1) } };
        // One Version item sets the motherboard version only, and the channel version keeps the
        // marker.
        QTest::newRow("firmware: one version keeps the channel's")
            << "firmware" << 15 << QByteArray(R"({"15":{"Version":["1.2"]}})")
            << QVariantMap { { "motherboardAvailableVersion", "1.2" }, { "channelAvailableVersion", Marker } };
        // With no entry for the type, the motherboard version, date and lists become empty, while
        // the channel version keeps the marker.
        QTest::newRow("firmware: missing entry") << "firmware" << 1 << QByteArray(R"({"Firmwares":0})")
                                                 << QVariantMap { { "motherboardAvailableVersion", "" },
                                                                  { "channelAvailableVersion", Marker },
                                                                  { "date", "" },
                                                                  { "urls", none },
                                                                  { "filters", none } };
        // An entry that is an array rather than an object is read like a missing entry.
        QTest::newRow("firmware: entry not an object")
            << "firmware" << 2 << QByteArray(R"({"2":["1.0"]})")
            << QVariantMap { { "motherboardAvailableVersion", "" }, { "date", "" }, { "urls", none } };
        // A Version given as text empties the motherboard version, leaves the channel version at
        // the marker, and still lets Date be read.
        QTest::newRow("firmware: Version a text")
            << "firmware" << 2 << QByteArray(R"({"2":{"Version":"1.0","Date":"d"}})")
            << QVariantMap { { "motherboardAvailableVersion", "" },
                             { "channelAvailableVersion", Marker },
                             { "date", "d" } };
        // Two numeric items each become empty text, so both available versions are cleared.
        QTest::newRow("firmware: Version numbers")
            << "firmware" << 2 << QByteArray(R"({"2":{"Version":[1.2, 3]}})")
            << QVariantMap { { "motherboardAvailableVersion", "" }, { "channelAvailableVersion", "" } };
        // A number for Date, a text for URLS and an object for Filters each leave that member
        // empty.
        QTest::newRow("firmware: wrong-typed members")
            << "firmware" << 19 << QByteArray(R"({"19":{"Date":20250301,"URLS":"u1","Filters":{"a":"b"}}})")
            << QVariantMap { { "date", "" }, { "urls", none }, { "filters", none } };
        // Items that are not text become empty strings at their own index, so the list keeps four
        // entries and "last" stays fourth.
        QTest::newRow("firmware: a wrong-typed address keeps its place")
            << "firmware" << 21 << QByteArray(R"({"21":{"URLS":["first",7,null,"last"]}})")
            << QVariantMap { { "urls", QStringList { "first", "", "", "last" } } };
        // For types 3, 4 and 5, only URLS is read. Versions and date keep the marker and filters
        // stay empty even when the entry supplies them.
        for (int type : { 3, 4, 5 }) {
            QTest::addRow("firmware: type %d reads its addresses only", type)
                << "firmware" << type
                << QString(R"({"%1":{"Version":["9","9"],"Date":"d","URLS":["b"],"Filters":["x"]}})").arg(type).toUtf8()
                << QVariantMap { { "motherboardAvailableVersion", Marker },
                                 { "channelAvailableVersion", Marker },
                                 { "date", Marker },
                                 { "urls", QStringList { "b" } },
                                 { "filters", none } };
        }
        // A missing entry for type 5 still empties the urls but leaves the versions and date at
        // the marker.
        QTest::newRow("firmware: type 5 missing entry")
            << "firmware" << 5 << QByteArray("{}")
            << QVariantMap { { "motherboardAvailableVersion", Marker }, { "date", Marker }, { "urls", none } };
        // The entry key is the plain decimal text of the type: "0x0A" and "010" are not read as
        // 10, so only the "10" entry counts and gives "3".
        QTest::newRow("firmware: entry keys are decimal")
            << "firmware" << 10
            << QByteArray(R"({"0x0A":{"Version":["1"]},"010":{"Version":["2"]},"10":{"Version":["3"]}})")
            << QVariantMap { { "motherboardAvailableVersion", "3" } };

        // Software catalogue.
        QTest::newRow("software: full entry")
            << "software" << 0
            << QByteArray(
                   R"({"Softwares":0,"Movra Tessaly":{"Name":"Movra Tessaly","Version":"5.1","Date":"d","URLS":["s.exe"]}})")
            << QVariantMap { { "stableVersion", "5.1" },
                             { "betaVersion", Marker },
                             { "date", "d" },
                             { "urls", QStringList { "s.exe" } },
                             { "installedVersion", "4.2.0.1" } };
        // Program 2 takes a single text Version. An array empties its stable version, and its beta
        // version keeps the marker.
        QTest::newRow("software: Version an array for a one-version program")
            << "software" << 2 << QByteArray(R"({"Movra Memory Manager":{"Version":["1.0","2.0"]}})")
            << QVariantMap { { "stableVersion", "" }, { "betaVersion", Marker } };
        // With no entry, the stable version, date and urls are emptied.
        QTest::newRow("software: missing entry")
            << "software" << 1 << QByteArray(R"({"Softwares":0})")
            << QVariantMap { { "stableVersion", "" }, { "date", "" }, { "urls", none } };
        // The analysis program reads Version as an array, first item stable and second beta, with
        // URLS kept in order.
        QTest::newRow("software: analysis program, stable and beta")
            << "software" << 3 << QByteArray(R"({"velim":{"Version":["1.0","1.1"],"URLS":["stable.exe","beta.exe"]}})")
            << QVariantMap { { "stableVersion", "1.0" },
                             { "betaVersion", "1.1" },
                             { "urls", QStringList { "stable.exe", "beta.exe" } } };
        // An empty first item leaves the stable version at the marker instead of storing empty
        // text.
        QTest::newRow("software: analysis program, empty stable")
            << "software" << 3 << QByteArray(R"({"velim":{"Version":["","1.1"]}})")
            << QVariantMap { { "stableVersion", Marker }, { "betaVersion", "1.1" } };
        // With a single item, the beta version becomes empty text while the stable version is set.
        QTest::newRow("software: analysis program, no beta")
            << "software" << 3 << QByteArray(R"({"velim":{"Version":["1.0"]}})")
            << QVariantMap { { "stableVersion", "1.0" }, { "betaVersion", "" } };
        // A text Version for this program leaves the stable version at the marker and empties the
        // beta version.
        QTest::newRow("software: analysis program, Version a text")
            << "software" << 3 << QByteArray(R"({"velim":{"Version":"1.0"}})")
            << QVariantMap { { "stableVersion", Marker }, { "betaVersion", "" } };

        // Plugin catalogue.
        QTest::newRow("plugin: full entry")
            << "plugin" << 0
            << QByteArray(
                   R"({"Plugins":0,"Orvex Analyzer":{"Name":"Orvex Analyzer","Version":"2.3","Date":"d","URLS":["a.dll","b.dll"]}})")
            << QVariantMap { { "availableVersion", "2.3" },
                             { "date", "d" },
                             { "urls", QStringList { "a.dll", "b.dll" } },
                             { "installedVersion", Marker } };
        // A number for Version, an array for Date and an object for URLS each leave that member
        // empty.
        QTest::newRow("plugin: wrong-typed members")
            << "plugin" << 3 << QByteArray(R"({"Movra File Editor":{"Version":2.3,"Date":[],"URLS":{}}})")
            << QVariantMap { { "availableVersion", "" }, { "date", "" }, { "urls", none } };
        // With no entry, the available version, date and urls are emptied, while the installed
        // version is not touched.
        QTest::newRow("plugin: missing entry")
            << "plugin" << 1 << QByteArray(R"({"Plugins":0})")
            << QVariantMap { { "availableVersion", "" }, { "date", "" }, { "urls", none } };
    }

    // Runs each row against a fresh handler, so earlier rows cannot leave values behind.
    void catalogueFormats()
    {
        QFETCH(QString, kind);
        QFETCH(int, id);
        QFETCH(QByteArray, json);
        QFETCH(QVariantMap, expected);

        const QScopedPointer<UpdaterInformationHandler> model(makeModel(nullptr));
        const QJsonObject root = object(json.constData());
        QVariantMap actual;
        if (kind == QLatin1String("firmware")) {
            model->updateFirmwareInformation(root, id);
            // Every type used in the rows lies in 0–25, where the list already holds its template
            // record, so first() reads the record that was just updated.
            actual = fields(model->getFirmwareInformationList(id).first());
        } else if (kind == QLatin1String("software")) {
            model->updateSoftwareInformation(root, id);
            actual = fields(model->getSoftwareInformation(id));
        } else {
            model->updatePluginInformation(root, id);
            actual = fields(model->getPluginInformation(id));
        }
        QString mismatch;
        QVERIFY2(matches(actual, expected, &mismatch), qPrintable(mismatch));
    }

    // A second catalogue for the same type replaces the members it supplies and keeps the rest.
    void catalogueArrivingAgainOverwrites()
    {
        const QScopedPointer<UpdaterInformationHandler> model(makeModel(nullptr));
        model->updateFirmwareInformation(object(R"({"17":{"Version":["1","2"],"URLS":["a","b"]}})"), 17);
        model->updateFirmwareInformation(object(R"({"17":{"Version":["3"],"URLS":["c"]}})"), 17);
        const FirmwareInformation record = model->getFirmwareInformationList(17).first();
        // The one-item Version replaces the motherboard version; the channel version keeps "2"
        // from the first catalogue, and the urls are replaced as a whole, not merged.
        QCOMPARE(record.motherboardAvailableVersion, QStringLiteral("3"));
        QCOMPARE(record.channelAvailableVersion, QStringLiteral("2"));
        QCOMPARE(record.urls, QStringList { "c" });
        // Other types stay untouched.
        QCOMPARE(model->getFirmwareInformationList(16).first().motherboardAvailableVersion, Marker);
    }

    // row is the table index passed in, and expected is the identifier returned. Every row that
    // fails to match gives 0.
    void entryNameRule_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QByteArray>("json");
        QTest::addColumn<int>("row");
        QTest::addColumn<int>("expected");

        // The entry found under this program's key names the same program, so its own id 3 comes
        // back.
        QTest::newRow("software: own name") << "software" << QByteArray(R"({"velim":{"Name":"velim"}})") << 3 << 3;
        // The entry read for row 1 names the program with id 2, and the Name decides, giving 2.
        QTest::newRow("software: Name selects another record")
            << "software" << QByteArray(R"({"Movra Maintenance Tool":{"Name":"Movra Memory Manager"}})") << 1 << 2;
        // Names compare with letter case, so a Name differing only in case gives 0.
        QTest::newRow("software: unknown Name") << "software" << QByteArray(R"({"velim":{"Name":"Velim"}})") << 3 << 0;
        QTest::newRow("software: no Name") << "software" << QByteArray(R"({"velim":{"Version":["1"]}})") << 3 << 0;
        QTest::newRow("software: Name not a text") << "software" << QByteArray(R"({"velim":{"Name":3}})") << 3 << 0;
        // Without an entry under the row's key, the result is 0.
        QTest::newRow("software: no entry") << "software" << QByteArray(R"({"Softwares":0})") << 2 << 0;
        QTest::newRow("plugin: own name")
            << "plugin" << QByteArray(R"({"Movra File Editor":{"Name":"Movra File Editor"}})") << 3 << 3;
        // Plugin names compare with letter case as well.
        QTest::newRow("plugin: letter case differs")
            << "plugin" << QByteArray(R"({"Pracel Analyzer":{"Name":"pracel analyzer"}})") << 2 << 0;
        QTest::newRow("plugin: Name of another plugin")
            << "plugin" << QByteArray(R"({"Tilmar Analyzer":{"Name":"Pracel Analyzer"}})") << 1 << 2;
        // Row 9 has no name in the plugin table, and this JSON supplies an entry under the empty
        // key, whose Name picks plugin 1.
        QTest::newRow("plugin: table row outside the table")
            << "plugin" << QByteArray(R"({"":{"Name":"Tilmar Analyzer"}})") << 9 << 1;
    }

    // Both identifier functions are static, so no handler is built for these rows.
    void entryNameRule()
    {
        QFETCH(QString, kind);
        QFETCH(QByteArray, json);
        QFETCH(int, row);
        QFETCH(int, expected);
        const QJsonObject root = object(json.constData());
        const int id = kind == QLatin1String("software")
                           ? UpdaterInformationHandler::softwareIdentifierForEntry(root, row)
                           : UpdaterInformationHandler::pluginIdentifierForEntry(root, row);
        QCOMPARE(id, expected);
    }

    // A plugin entry whose Name matches no plugin gives 0, and updating plugin 0 then reads plugin
    // 0's own entry. So plugin 0 takes "1.0", plugin 1 keeps the marker and "9.9" is never stored.
    void unmatchedPluginNameRefreshesPluginZeroFromItsOwnEntry()
    {
        const QScopedPointer<UpdaterInformationHandler> model(makeModel(nullptr));
        const QJsonObject root = object(R"({"Plugins":0,
            "Orvex Analyzer":{"Name":"Orvex Analyzer","Version":"1.0"},
            "Tilmar Analyzer":{"Name":"Unknown","Version":"9.9"}})");
        const int id = UpdaterInformationHandler::pluginIdentifierForEntry(root, 1);
        QCOMPARE(id, 0);
        model->updatePluginInformation(root, id);
        QCOMPARE(model->getPluginInformation(0).availableVersion, QStringLiteral("1.0"));
        QCOMPARE(model->getPluginInformation(1).availableVersion, Marker);
    }

    // Follows the device records of one type through attach, catalogue refresh, removal and
    // re-attach, checking that records keep the order in which devices were added.
    void devicesKeepRowOrder()
    {
        const QScopedPointer<UpdaterInformationHandler> model(makeModel(nullptr));
        const QJsonObject catalogue =
            object(R"({"12":{"Version":["3.1","2.2"],"Date":"d","URLS":["mb.hex","ch.hex"],"Filters":["f"]}})");
        // Applied while no device is attached, so the data lands in the type's template record.
        model->updateFirmwareInformation(catalogue, 12);

        // The first device takes over the template record: the list still holds one record, now
        // with this uid, and the record keeps its web page.
        model->addFirmwareInformation(12, QStringLiteral("04D8-F57E-0103-05"));
        QList<FirmwareInformation> list = model->getFirmwareInformationList(12);
        QCOMPARE(uids(list), QStringList { "04D8-F57E-0103-05" });
        QCOMPARE(list.first().webPage, DeviceTypeRules::webPage(12));

        // A later device is appended after the earlier ones.
        model->addFirmwareInformation(12, QStringLiteral("04D8-F57E-0104-06"));
        list = model->getFirmwareInformationList(12);
        QCOMPARE(uids(list), QStringList({ "04D8-F57E-0103-05", "04D8-F57E-0104-06" }));
        const FirmwareInformation second = list.at(1);
        QString mismatch;
        // The appended record starts from defaults: the name comes from the type, but the web
        // page, versions and date hold the marker and the lists are empty. None of the catalogue
        // data already in the first record is copied.
        QVERIFY2(matches(fields(second),
                         { { "deviceType", 12 },
                           { "name", "GQZ3" },
                           { "motherboardAvailableVersion", Marker },
                           { "channelAvailableVersion", Marker },
                           { "date", Marker },
                           { "webPage", Marker },
                           { "urls", QStringList() },
                           { "filters", QStringList() },
                           { "bootloaderVersion", Marker } },
                         &mismatch),
                 qPrintable(mismatch));

        // The next catalogue fills the new record too.
        model->updateFirmwareInformation(catalogue, 12);
        // Refreshing the catalogue fills every record of the type, including the one added last.
        QCOMPARE(model->getFirmwareInformationList(12).at(1).urls, QStringList({ "mb.hex", "ch.hex" }));

        model->addFirmwareInformation(12, QStringLiteral("04D8-F57E-0105-07"));
        model->addFirmwareInformation(13, QStringLiteral("other type"));
        // Removal finds the device by uid across all types, so type 13 is untouched and the
        // remaining type-12 records keep their order.
        model->removeFirmwareInformation(QStringLiteral("04D8-F57E-0104-06"));
        QCOMPARE(uids(model->getFirmwareInformationList(12)),
                 QStringList({ "04D8-F57E-0103-05", "04D8-F57E-0105-07" }));
        QCOMPARE(uids(model->getFirmwareInformationList(13)), QStringList { "other type" });

        // Uids compare exactly.
        model->removeFirmwareInformation(QStringLiteral("04d8-f57e-0103-05"));
        // A uid attached to no device changes nothing, and the case-differing uid above was not
        // matched either.
        model->removeFirmwareInformation(QStringLiteral("not attached"));
        QCOMPARE(uids(model->getFirmwareInformationList(12)),
                 QStringList({ "04D8-F57E-0103-05", "04D8-F57E-0105-07" }));

        model->removeFirmwareInformation(QStringLiteral("04D8-F57E-0103-05"));
        QCOMPARE(uids(model->getFirmwareInformationList(12)), QStringList { "04D8-F57E-0105-07" });

        // The last device of a type leaves the catalogue data behind.
        model->updateFirmwareInformation(catalogue, 12);
        // The three texts are the installed motherboard, channel and bootloader versions, set on
        // the record with this uid.
        model->setDeviceVersions({ QStringLiteral("3.0"), QStringLiteral("2.0"), QStringLiteral("1.4") },
                                 QStringLiteral("04D8-F57E-0105-07"));
        // Removing the last device of a type keeps one record as the template again. Its uid is
        // empty and its installed versions return to the marker, while the catalogue's available
        // versions and urls stay.
        model->removeFirmwareInformation(QStringLiteral("04D8-F57E-0105-07"));
        list = model->getFirmwareInformationList(12);
        QCOMPARE(list.size(), 1);
        QVERIFY2(matches(fields(list.first()),
                         { { "uid", "" },
                           { "motherboardInstalledVersion", Marker },
                           { "channelInstalledVersion", Marker },
                           { "bootloaderVersion", Marker },
                           { "motherboardAvailableVersion", "3.1" },
                           { "urls", QStringList({ "mb.hex", "ch.hex" }) } },
                         &mismatch),
                 qPrintable(mismatch));

        // And the next device takes the template again.
        model->addFirmwareInformation(12, QStringLiteral("again"));
        // The next device takes over that template instead of being appended, so the list holds
        // only it.
        QCOMPARE(uids(model->getFirmwareInformationList(12)), QStringList { "again" });
    }

    // Types outside 0–25 are ignored by add, update and get alike, and the ignored calls leave
    // every valid type holding only its template.
    void deviceTypeOutsideTheTableIsIgnored()
    {
        const QScopedPointer<UpdaterInformationHandler> model(makeModel(nullptr));
        model->addFirmwareInformation(26, QStringLiteral("x"));
        model->addFirmwareInformation(-1, QStringLiteral("y"));
        model->updateFirmwareInformation(object(R"({"26":{"URLS":["a"]}})"), 26);
        QCOMPARE(model->getFirmwareInformationList(26).size(), 0);
        QCOMPARE(model->getFirmwareInformationList(-1).size(), 0);
        for (int type = 0; type < 26; ++type)
            QCOMPARE(uids(model->getFirmwareInformationList(type)), QStringList { "" });
    }

    // bootloader is passed to setDeviceVersions and stored is the bootloader version expected
    // afterwards.
    void deviceVersions_data()
    {
        QTest::addColumn<QString>("bootloader");
        QTest::addColumn<QString>("stored");
        // A bootloader text containing "-1.-1" anywhere is stored as "2.0".
        QTest::newRow("blank bootloader") << "-1.-1"
                                          << "2.0";
        QTest::newRow("contains the blank text") << "v-1.-1 (blank)"
                                                 << "2.0";
        QTest::newRow("a version") << "1.3"
                                   << "1.3";
        // Only the full "-1.-1" text is replaced; "-1.1" is stored as given, as are empty text and
        // the marker.
        QTest::newRow("not quite blank") << "-1.1"
                                         << "-1.1";
        QTest::newRow("empty") << ""
                               << "";
        QTest::newRow("marker") << "N/A"
                                << "N/A";
    }

    // Two devices of type 17 are attached so the check can show that only the record with the
    // matching uid changes.
    void deviceVersions()
    {
        QFETCH(QString, bootloader);
        QFETCH(QString, stored);
        const QScopedPointer<UpdaterInformationHandler> model(makeModel(nullptr));
        model->addFirmwareInformation(17, QStringLiteral("uid-1"));
        model->addFirmwareInformation(17, QStringLiteral("uid-2"));
        model->setDeviceVersions({ QStringLiteral("5.1"), QStringLiteral("6.2"), bootloader }, QStringLiteral("uid-2"));
        const QList<FirmwareInformation> list = model->getFirmwareInformationList(17);
        // The other device keeps the marker in every installed version.
        QCOMPARE(list.at(0).motherboardInstalledVersion, Marker);
        QCOMPARE(list.at(0).bootloaderVersion, Marker);
        QCOMPARE(list.at(1).motherboardInstalledVersion, QStringLiteral("5.1"));
        QCOMPARE(list.at(1).channelInstalledVersion, QStringLiteral("6.2"));
        QCOMPARE(list.at(1).bootloaderVersion, stored);
    }

    // Plugin id 9 lies outside 0–3, so that call changes nothing, and the plugins not set keep the
    // marker.
    void pluginInstalledVersion()
    {
        const QScopedPointer<UpdaterInformationHandler> model(makeModel(nullptr));
        model->setPluginInstalledVersion(QStringLiteral("1.2.3"), 2);
        model->setPluginInstalledVersion(QStringLiteral("7"), 9);
        QCOMPARE(model->getPluginInformation(2).installedVersion, QStringLiteral("1.2.3"));
        for (int id : { 0, 1, 3 })
            QCOMPARE(model->getPluginInformation(id).installedVersion, Marker);
    }
};

// Runs the tests under a QCoreApplication with no GUI, which the translator installation needs.
QTEST_GUILESS_MAIN(TestUpdaterInformationHandler)
#include "tst_updaterinformationhandler.moc"
