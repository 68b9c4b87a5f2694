// SPDX-License-Identifier: MIT
// Binding a function of a shared library at its first use.
#include "platform/lazysymbol.h"
#include "test_support.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

namespace platform {
namespace {

using test::raised;

// The probe library's path, fixed by the build. The tests call its export kProbeExport as a
// function taking nothing and expect 42 back.
const QString kProbe = QStringLiteral(PLATFORM_PROBE_LIBRARY);
constexpr const char* kProbeExport = "veldtra_probe_answer";
// How the binding's messages name the library: the caller's words, not the loader's.
const QString kProbeName = QStringLiteral("The probe library");

// Casts the bound address to a pointer to a function of type int() and calls it, which holds only
// for an export with that signature.
int callProbe(void* address)
{
    return reinterpret_cast<int (*)()>(address)();
}

TEST(LazySymbol, BindsAnExportOfALibrary)
{
    LazySymbol symbol(kProbeName, {kProbe}, kProbeExport);
    // Failures in the tests below come from get(), never from the constructor, so the library is
    // bound at first use.
    void* address = symbol.get();
    ASSERT_NE(address, nullptr);
    EXPECT_EQ(callProbe(address), 42);
    EXPECT_EQ(symbol.get(), address) << "bound once, kept afterwards";
}

TEST(LazySymbol, TakesTheFirstCandidateThatExists)
{
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    // The first candidate sits in an empty temporary folder, so it cannot exist; get() must pass
    // over it to the second rather than fail.
    LazySymbol symbol(kProbeName, {folder.filePath(QStringLiteral("libmissing.so")), kProbe}, kProbeExport);
    ASSERT_NE(symbol.get(), nullptr);
    EXPECT_EQ(callProbe(symbol.get()), 42);
}

TEST(LazySymbol, AMissingLibraryNamesEveryPathLookedAt)
{
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    // Neither path exists; the error must list both, so every place that was searched is shown,
    // not only the last.
    const QStringList paths = {folder.filePath(QStringLiteral("libzorvakel.so")),
                               folder.filePath(QStringLiteral("lib/libzorvakel.so"))};
    LazySymbol symbol(kProbeName, paths, "Mandelbrot");
    const auto error = raised([&] { symbol.get(); });
    ASSERT_TRUE(error);
    EXPECT_EQ(error->kind(), ErrorKind::BindingError);
    const QString message = QString::fromUtf8(error->what());
    for (const QString& path : paths)
        EXPECT_TRUE(message.contains(path)) << message.toStdString();
}

TEST(LazySymbol, ALibraryWithoutTheExportNamesFileAndFunction)
{
    // The probe file loads but has no Mandelbrot export, so this failure comes at the lookup, and
    // the message must name both the file and the function.
    LazySymbol symbol(kProbeName, {kProbe}, "Mandelbrot");
    const auto error = raised([&] { symbol.get(); });
    ASSERT_TRUE(error);
    EXPECT_EQ(error->kind(), ErrorKind::BindingError);
    const QString message = QString::fromUtf8(error->what());
    EXPECT_TRUE(message.contains(kProbe)) << message.toStdString();
    EXPECT_TRUE(message.contains(QStringLiteral("Mandelbrot"))) << message.toStdString();
    // The same library still binds an export it has.
    LazySymbol other(kProbeName, {kProbe}, kProbeExport);
    // A failed lookup leaves the file usable: another LazySymbol on the same library still binds
    // an export it has.
    EXPECT_EQ(callProbe(other.get()), 42);
}

TEST(LazySymbol, AFileThatIsNoLibraryIsABindingError)
{
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    const QString fake = folder.filePath(QStringLiteral("libfake.so"));
    {
        QFile file(fake);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        // Plain text under a .so name: the file exists, so the failure is the loader's refusal,
        // and it must still be a BindingError naming the path.
        file.write("not a shared library");
    }
    LazySymbol symbol(kProbeName, {fake}, kProbeExport);
    const auto error = raised([&] { symbol.get(); });
    ASSERT_TRUE(error);
    EXPECT_EQ(error->kind(), ErrorKind::BindingError);
    EXPECT_TRUE(QString::fromUtf8(error->what()).contains(fake)) << error->what();
}

// Each failure's message starts with the name the caller gave the library, then says which
// file and what went wrong, in the words the viewer shows.
TEST(LazySymbol, FailuresNameTheLibraryAsTheCallerDoes)
{
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    const QString missing = folder.filePath(QStringLiteral("libmissing.so"));
    const QString fake = folder.filePath(QStringLiteral("libfake.so"));
    {
        QFile file(fake);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("not a shared library");
    }
    struct Case {
        const char* what;
        QStringList paths;
        const char* symbol;
        QString start;
    };
    // One case per kind of failure: no file at any candidate, a file the loader rejects, and a
    // library without the export. Only the start of each message is fixed.
    const Case cases[] = {
        {"missing file", {missing}, kProbeExport,
         QStringLiteral("The probe library was not found. It was looked for as:\n") + missing},
        {"no library", {fake}, kProbeExport,
         QStringLiteral("The probe library \"%1\" could not be loaded: ").arg(fake)},
        {"no such export", {kProbe}, "Mandelbrot",
         QStringLiteral("The probe library \"%1\" has no function \"Mandelbrot\": ").arg(kProbe)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        LazySymbol symbol(kProbeName, c.paths, c.symbol);
        const auto error = raised([&] { symbol.get(); });
        ASSERT_TRUE(error);
        EXPECT_EQ(error->kind(), ErrorKind::BindingError);
        const QString message = QString::fromUtf8(error->what());
        EXPECT_TRUE(message.startsWith(c.start)) << message.toStdString();
    }
}

// A failure is not remembered: once the library is there, the next use binds.
TEST(LazySymbol, TriesAgainAfterAFailure)
{
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    // The probe's file name in an empty folder: the path is missing until the copy below creates
    // it.
    const QString copy = folder.filePath(QFileInfo(kProbe).fileName());
    LazySymbol symbol(kProbeName, {copy}, kProbeExport);
    // Two failures in a row: the second get() tries the path again rather than repeating a kept
    // result.
    for (int attempt = 0; attempt < 2; ++attempt) {
        const auto error = raised([&] { symbol.get(); });
        ASSERT_TRUE(error);
        EXPECT_EQ(error->kind(), ErrorKind::BindingError);
    }
    // With the file now present, the same object must bind on its next get(), without being built
    // anew.
    ASSERT_TRUE(QFile::copy(kProbe, copy));
    void* address = nullptr;
    const auto error = raised([&] { address = symbol.get(); });
    ASSERT_FALSE(error) << error->what();
    ASSERT_NE(address, nullptr);
    EXPECT_EQ(callProbe(address), 42);
}

TEST(LazySymbol, BesideProgramLooksInTheProgramsFolderThenTheInstalledLibraryFolder)
{
    const QString programDir = QCoreApplication::applicationDirPath();
    // For each library folder, the second candidate is the program's parent folder joined with
    // libDir, with the .. resolved by cleanPath.
    for (const QString& libDir : {QStringLiteral("lib/veldtra"), QStringLiteral("lib/x86_64-linux-gnu/veldtra")}) {
        const QStringList paths = LazySymbol::besideProgram(QStringLiteral("libzorvakel.so"), libDir);
        const QString installed = QDir::cleanPath(programDir + QStringLiteral("/../") + libDir + QStringLiteral("/libzorvakel.so"));
        EXPECT_EQ(paths, (QStringList{programDir + QStringLiteral("/libzorvakel.so"), installed}));
        EXPECT_FALSE(paths[1].contains(QStringLiteral(".."))) << paths[1].toStdString();
    }
}

TEST(LazySymbol, BindsALibraryBesideTheProgram)
{
    // The probe library is built into the same folder as this test program.
    ASSERT_EQ(QFileInfo(kProbe).absolutePath(), QCoreApplication::applicationDirPath());
    // Only the file name is given, and the assertion above puts the probe in the program's own
    // folder, so the first candidate finds it.
    LazySymbol symbol(kProbeName, LazySymbol::besideProgram(QFileInfo(kProbe).fileName(), QStringLiteral("lib")), kProbeExport);
    EXPECT_EQ(callProbe(symbol.get()), 42);
}

} // namespace
} // namespace platform
