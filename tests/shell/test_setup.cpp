#include "ServerPlant.h"
#include "TestSupport.h"

#include "production/record/SamplePlant.h"
#include "reports/ReportCatalog.h"
#include "reports/ReportDatabase.h"
#include "shell/CommandLine.h"
#include "shell/DatabaseSetup.h"

#include <QFile>
#include <QRegularExpression>
#include <QTextStream>
#include <QtTest>
#include <sqlite3.h>

// Getting a workstation going: the command line, the first production database, the local
// report database.
class TestSetup : public QObject
{
    Q_OBJECT

private slots:
    void parsesTheCommandLine_data();
    void parsesTheCommandLine();
    void createsADatabaseFromTheCommandLine();
    void versionTellsWhatTheProgramRunsWith();
    void sampleDatabaseIsMadeOnce();
    void prepareStart_data();
    void prepareStart();
    void serverIsNamedOnlyWhenItAnswers();
    void theReadmeServerStepsWorkInOrder();
    void reportDatabase();
};

void TestSetup::parsesTheCommandLine_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<int>("mode");
    QTest::addColumn<QString>("path");
    QTest::addColumn<bool>("sample");
    using M = CommandLine::Mode;
    QTest::newRow("nothing") << QStringList() << int(M::Run) << "" << false;
    QTest::newRow("--sample") << QStringList{"--sample"} << int(M::RunSample) << "" << true;
    QTest::newRow("create") << QStringList{"--create-database", "/x/p.mdb"} << int(M::CreateDatabase)
                            << "/x/p.mdb" << false;
    QTest::newRow("create with sample, either order")
        << QStringList{"--sample", "--create-database", "p.mdb"} << int(M::CreateDatabase) << "p.mdb" << true;
    QTest::newRow("create without path")
        << QStringList{"--create-database"} << int(M::Invalid) << "" << false;
    QTest::newRow("create followed by a flag")
        << QStringList{"--create-database", "--sample"} << int(M::Invalid) << "" << false;
    QTest::newRow("unknown") << QStringList{"--admin"} << int(M::Invalid) << "" << false;
    QTest::newRow("--help") << QStringList{"--help"} << int(M::Help) << "" << false;
    QTest::newRow("report --help") << QStringList{"report", "--help"} << int(M::Help) << "" << false;
    QTest::newRow("report -h after options")
        << QStringList{"report", "--type", "1", "-h"} << int(M::Help) << "" << false;
    QTest::newRow("--version") << QStringList{"--version"} << int(M::Version) << "" << false;
    QTest::newRow("--version --verbose")
        << QStringList{"--version", "--verbose"} << int(M::Version) << "" << false;
    QTest::newRow("--paths") << QStringList{"--paths"} << int(M::Version) << "" << false;
    QTest::newRow("--verbose alone") << QStringList{"--verbose"} << int(M::Invalid) << "" << false;
}

void TestSetup::parsesTheCommandLine()
{
    QFETCH(QStringList, arguments);
    const CommandLine commandLine(arguments);
    QTEST(int(commandLine.mode()), "mode");
    if (commandLine.mode() == CommandLine::Mode::Invalid) {
        QVERIFY(!commandLine.error().isEmpty());
        return;
    }
    QTEST(commandLine.path(), "path");
    QTEST(commandLine.sample(), "sample");
}

void TestSetup::versionTellsWhatTheProgramRunsWith()
{
    TestWorld world;
    const QString text = CommandLine::versionText(*world.session, false);
    QVERIFY2(QRegularExpression(QStringLiteral("^Kelvara \\d+\\.\\d+")).match(text).hasMatch(),
             qPrintable(text));
    QVERIFY(text.contains(QStringLiteral("Qt ") + qVersion()));
    QVERIFY(text.contains(QStringLiteral("SQLite ") + sqlite3_libversion()));
    QCOMPARE(text.count('\n'), 2);

    // --verbose: the folders in use, and where a layout was looked for when none was found
    QDir().mkpath(world.file(QStringLiteral("xdg")));
    qputenv("XDG_DATA_DIRS", world.file(QStringLiteral("xdg")).toLocal8Bit());
    const QString verbose = CommandLine::versionText(*world.session, true);
    QVERIFY(verbose.startsWith(text));
    for (const QString &part : {world.paths->inProgramFolder(QStringLiteral("error.log")),
                                world.paths->reportDatabasePath(), world.file(QStringLiteral("share"))})
        QVERIFY2(verbose.contains(part), qPrintable(verbose));
}

void TestSetup::createsADatabaseFromTheCommandLine()
{
    TestWorld world;
    world.identity.set(QStringLiteral("o'neil"));
    const QString path = world.file(QStringLiteral("new/PLANT.MDB"));
    QString outText, errText;
    QTextStream out(&outText), err(&errText);
    QCOMPARE(
        CommandLine({QStringLiteral("--create-database"), path}).createDatabase(*world.session, out, err), 0);
    QVERIFY(outText.contains(path));
    Database db = Database::open(path);
    QCOMPARE(
        db.scalar(QStringLiteral("SELECT \"Security Level\" FROM \"Security Table\" WHERE \"UserName\" = :u"),
                  {{QStringLiteral("u"), QStringLiteral("o'neil")}})
            .toString(),
        QStringLiteral("C"));
    QCOMPARE(
        db.scalar(QStringLiteral("SELECT \"Security Level\" FROM \"Security Table\" WHERE \"UserName\" = "
                                 "'SUPERVISOR'"))
            .toString(),
        QStringLiteral("C"));
    QCOMPARE(db.scalar(QStringLiteral("SELECT count(*) FROM \"Production Table\"")).toInt(), 0);
    QCOMPARE(db.scalar(QStringLiteral("SELECT count(*) FROM \"CompanyInfo\"")).toInt(), 1);
    // The workstation's options are not changed by it, and an existing file is refused.
    QVERIFY(world.session->options().DatabaseName().isEmpty());
    QCOMPARE(
        CommandLine({QStringLiteral("--create-database"), path}).createDatabase(*world.session, out, err), 1);
    QVERIFY(errText.contains(QStringLiteral("already exists")));
}

void TestSetup::sampleDatabaseIsMadeOnce()
{
    TestWorld world;
    QCOMPARE(DatabaseSetup::useSample(*world.session), QString());
    const QString path = DatabaseSetup::samplePath(*world.paths);
    QCOMPARE(world.session->options().DatabaseName(), path);
    {
        Database db = Database::open(path);
        QVERIFY(db.scalar(QStringLiteral("SELECT count(*) FROM \"Production Table\"")).toInt() > 0);
        db.exec(QStringLiteral("UPDATE \"CompanyInfo\" SET \"CompanyName\" = 'Kept'"));
    }
    QCOMPARE(DatabaseSetup::useSample(*world.session), QString());
    QCOMPARE(
        Database::open(path).scalar(QStringLiteral("SELECT \"CompanyName\" FROM \"CompanyInfo\"")).toString(),
        QStringLiteral("Kept"));
}

void TestSetup::prepareStart_data()
{
    QTest::addColumn<QString>("named"); // "plant": an existing file; "gone": a missing file
    QTest::addColumn<bool>("sample");
    QTest::addColumn<int>("need");
    QTest::addColumn<QString>("opened"); // what DatabaseName gives this run: plant, sample or none
    QTest::addColumn<QString>("stored"); // what a later run finds named
    using N = DatabaseSetup::Start::Need;
    QTest::newRow("plant") << "plant" << false << int(N::Ready) << "plant"
                           << "plant";
    QTest::newRow("nothing named") << "" << false << int(N::FirstStart) << ""
                                   << "";
    QTest::newRow("named file missing") << "gone" << false << int(N::FirstStart) << "gone"
                                        << "gone";
    QTest::newRow("sample over a plant: this run only") << "plant" << true << int(N::Ready) << "sample"
                                                        << "plant";
    QTest::newRow("sample on a first start") << "" << true << int(N::Ready) << "sample"
                                             << "sample";
    // A server's address is no file: it is not "missing" (the start-up reports a server away).
    QTest::newRow("server") << "server" << false << int(N::Ready) << "server"
                            << "server";
}

void TestSetup::prepareStart()
{
    QFETCH(QString, named);
    QFETCH(bool, sample);
    QFETCH(QString, opened);
    QFETCH(QString, stored);
    TestWorld world;
    const QMap<QString, QString> paths{
        {QStringLiteral("plant"), world.file(QStringLiteral("PLANT.MDB"))},
        {QStringLiteral("gone"), world.file(QStringLiteral("GONE.MDB"))},
        {QStringLiteral("sample"), DatabaseSetup::samplePath(*world.paths)},
        {QStringLiteral("server"), QStringLiteral("postgresql://dbhost/kelvara")}};
    if (named == QLatin1String("plant"))
        QCOMPARE(DatabaseSetup::createFile(*world.session, paths[named], false), QString());
    world.session->options().setDatabaseName(paths.value(named));

    const DatabaseSetup::Start start = DatabaseSetup::prepareStart(*world.session, sample);
    QTEST(int(start.need), "need");
    QCOMPARE(start.missingPath, named == QLatin1String("gone") ? paths[named] : QString());
    QCOMPARE(world.session->options().DatabaseName(), paths.value(opened));
    QCOMPARE(world.newOptions()->DatabaseName(), paths.value(stored));
    if (sample)
        QVERIFY(QFile::exists(paths[QStringLiteral("sample")]));
}

// Choosing a server at first start names it only once it answers; a password is never stored.
void TestSetup::serverIsNamedOnlyWhenItAnswers()
{
    TestWorld world;
    const QString away =
        QStringLiteral("postgresql:///kelvara?host=%1").arg(world.file(QStringLiteral("no-server")));
    QCOMPARE(DatabaseSetup::useExisting(*world.session, away),
             QStringLiteral("The database server cannot be reached."));
    QVERIFY(
        DatabaseSetup::useExisting(*world.session, QStringLiteral("postgresql://jdoe:secret@dbhost/kelvara"))
            .contains(QStringLiteral("password")));
    QCOMPARE(world.session->options().DatabaseName(), QString());
    if (!onServer())
        return;
    const QString plant = world.createDatabase();
    world.session->options().setDatabaseName({});
    QCOMPARE(DatabaseSetup::useExisting(*world.session, plant), QString());
    QCOMPARE(world.newOptions()->DatabaseName(), plant);
}

void TestSetup::reportDatabase()
{
    TestWorld world;
    QVERIFY(ReportDatabase::ensure(*world.paths));
    QVERIFY(QFile::exists(world.paths->reportDatabasePath()));
    QVERIFY(ReportDatabase::ensure(*world.paths));

    // A local data root that cannot hold folders: passed over with false, nothing thrown.
    TestWorld blocked;
    QFile(blocked.paths->localDataRoot()).open(QIODevice::WriteOnly);
    QVERIFY(!ReportDatabase::ensure(*blocked.paths));
}

QTEST_GUILESS_MAIN(TestSetup)
// The README's server commands, in the README's order and with its addresses, on the test server
// (whose socket folder and administrator stand in for /var/run/postgresql and postgres).
void TestSetup::theReadmeServerStepsWorkInOrder()
{
    if (const QString missing = ServerPlant::missing(); !missing.isEmpty())
        QSKIP(qPrintable(missing));
    QFile readme(QStringLiteral(KELVARA_README));
    QVERIFY(readme.open(QIODevice::ReadOnly));
    const QString text = QString::fromUtf8(readme.readAll());
    const QString section = text.section(QStringLiteral("## A plant on a PostgreSQL server"), 1)
                                .section(QStringLiteral("\n## "), 0, 0);
    QRegularExpressionMatchIterator commands =
        QRegularExpression(QStringLiteral("kelvara (--setup-server|--copy-database) (?:(\\S+) )?'([^']+)'"))
            .globalMatch(section);
    QStringList steps;
    QStringList addresses;
    while (commands.hasNext()) {
        const QRegularExpressionMatch command = commands.next();
        steps << command.captured(1);
        addresses << command.captured(3);
    }
    QCOMPARE(steps, (QStringList{QStringLiteral("--setup-server"), QStringLiteral("--copy-database")}));

    const ServerPlant plant(QStringLiteral("readme"));
    const ServerAddress test = ServerAddress::parse(plant.uri());
    TestWorld world;
    const QString file = world.file(QStringLiteral("QUORVEL.MDB"));
    SamplePlant::createDatabase(file, QStringLiteral("jdoe"), true, QDate(2026, 12, 8),
                                ReportCatalog::savedQueries());
    for (qsizetype step = 0; step < steps.size(); ++step) {
        ServerAddress address = ServerAddress::parse(addresses[step]);
        address.host = test.host;
        address.port = test.port;
        address.user = test.user;
        address.database = plant.name();
        QString outText, errText;
        QTextStream out(&outText), err(&errText);
        const int exit = step == 0
                             ? CommandLine({steps[step], address.uri()}).setupServer(*world.session, out, err)
                             : CommandLine({steps[step], file, address.uri()}).copyDatabase(out, err);
        QVERIFY2(exit == 0, qPrintable(steps[step] + ": " + errText));
    }
    // The copy went into the database the setup made, which keeps its owner, grants and triggers.
    Database db = Database::open(plant.uri());
    QCOMPARE(
        db.scalar(QStringLiteral("SELECT tableowner FROM pg_tables WHERE tablename = 'Production Table'"))
            .toString(),
        QStringLiteral("kelvara_owner"));
    QVERIFY(db.scalar(QStringLiteral(
                          "SELECT has_table_privilege('kelvara_level_b', '\"Transfer Table\"', 'INSERT')"))
                .toBool());
    QCOMPARE(db.scalar(QStringLiteral("SELECT count(*) FROM \"Production Table\"")).toLongLong(),
             Database::open(file)
                 .scalar(QStringLiteral("SELECT count(*) FROM \"Production Table\""))
                 .toLongLong());
    const auto refused = errorOf<DatabaseError>([&] {
        db.exec(QStringLiteral(
            "UPDATE \"Production Table\" SET \"Ending Count\" = 0 WHERE \"Protected Record\" <> 0"));
    });
    QVERIFY(refused && refused->number() == DbErrors::Protected);
}

#include "test_setup.moc"
