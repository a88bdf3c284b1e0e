#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QStringList>
#include <QTemporaryDir>
#include <string>
#include <vector>

#include "shell/CommandLine.h"

namespace vorla {
namespace {

struct SwitchCase {
  const char16_t* text;
  bool requested;
};

class StartSwitch : public ::testing::TestWithParam<SwitchCase> {};

TEST_P(StartSwitch, ScanOfTheRawCommandLine) {
  EXPECT_EQ(HasStartSwitch(GetParam().text), GetParam().requested)
      << "command line: "
      << std::string(GetParam().text,
                     GetParam().text + std::char_traits<char16_t>::length(GetParam().text));
}

INSTANTIATE_TEST_SUITE_P(
    EdgeCases, StartSwitch,
    ::testing::Values(SwitchCase{u"vorlascan /SRC", true}, SwitchCase{u"vorlascan -SRH", true},
                      SwitchCase{u"vorlascan /srh", false}, SwitchCase{u"vorlascan /SRX", true},
                      SwitchCase{u"vorlascan /", false}, SwitchCase{u"vorlascan -", false},
                      SwitchCase{u"vorlascan /S", false}, SwitchCase{u"vorlascan /SR", true},
                      SwitchCase{u"vorlascan --SRH", false}, SwitchCase{u"", false},
                      SwitchCase{u"/SRH", true}, SwitchCase{u"vorlascan page.tif", false},
                      // The match skips the letter after "SR", so a switch right behind it
                      // is still seen; "/S" skips one character, which hides "-S" after it.
                      SwitchCase{u"a /SRH/SRC", true}, SwitchCase{u"/S-SRH", false}));

TEST(FileArguments, OptionsAndTheSwitchAreNotFiles) {
  const QStringList args = {QStringLiteral("/usr/bin/vorlascan"), QStringLiteral("/SRH"),
                            QStringLiteral("-platform"), QStringLiteral("page.tif"),
                            QStringLiteral("/SRV/scans/p.png")};
  EXPECT_EQ(FileArguments(args),
            (QStringList{QStringLiteral("page.tif"), QStringLiteral("/SRV/scans/p.png")}));
}

// Whole argument lists as a start gets them, in a folder that holds a file named like the
// switch and a folder whose name starts with "SR".
struct ArgumentsCase {
  const char* name;
  std::vector<const char*> arguments;  // after the program's own name
  bool requested;
  std::vector<const char*> files;
};

class StartArguments : public ::testing::TestWithParam<ArgumentsCase> {
 protected:
  void SetUp() override {
    ASSERT_TRUE(m_dir.isValid());
    m_previous = QDir::currentPath();
    ASSERT_TRUE(QDir(m_dir.path()).mkpath(QStringLiteral("SRC")));
    QFile page(m_dir.filePath(QStringLiteral("SRC/page.png")));
    ASSERT_TRUE(page.open(QIODevice::WriteOnly));
    QFile named(m_dir.filePath(QStringLiteral("-SRH")));
    ASSERT_TRUE(named.open(QIODevice::WriteOnly));
    ASSERT_TRUE(QDir::setCurrent(m_dir.path()));
  }
  void TearDown() override { QDir::setCurrent(m_previous); }

  QTemporaryDir m_dir;
  QString m_previous;
};

TEST_P(StartArguments, SwitchIsAWholeArgumentAndAnExistingPathIsAFile) {
  const ArgumentsCase& c = GetParam();
  QStringList args = {QStringLiteral("/opt/SRtools/bin/vorlascan")};
  for (const char* a : c.arguments) args << QString::fromUtf8(a);
  QStringList files;
  for (const char* f : c.files) files << QString::fromUtf8(f);
  EXPECT_EQ(StartSwitchRequested(args), c.requested) << args.join(u' ').toStdString();
  EXPECT_EQ(FileArguments(args), files) << args.join(u' ').toStdString();
}

INSTANTIATE_TEST_SUITE_P(
    Lists, StartArguments,
    ::testing::Values(
        ArgumentsCase{"Nothing", {}, false, {}}, ArgumentsCase{"SlashSwitch", {"/SRH"}, true, {}},
        ArgumentsCase{"HyphenSwitch", {"-SRC"}, true, {}},
        ArgumentsCase{"PathUnderSrFolder", {"SRC/page.png"}, false, {"SRC/page.png"}},
        ArgumentsCase{"AbsoluteLookingPath", {"/SRC/x/page.png"}, false, {"/SRC/x/page.png"}},
        ArgumentsCase{"FolderNamedLikeSwitch", {"SRC"}, false, {"SRC"}},
        ArgumentsCase{"FileNamedLikeSwitch", {"-SRH"}, false, {"-SRH"}},
        ArgumentsCase{"LowerCase", {"/srh"}, false, {"/srh"}},
        ArgumentsCase{"DoubledHyphen", {"--SRH"}, false, {}},
        ArgumentsCase{"LongerOption", {"-SRHX"}, false, {}},
        ArgumentsCase{"SwitchAndFile", {"SRC/page.png", "/SRC"}, true, {"SRC/page.png"}},
        ArgumentsCase{"OptionsSkipped", {"-platform", "page.tif"}, false, {"page.tif"}}),
    [](const ::testing::TestParamInfo<ArgumentsCase>& p) { return std::string(p.param.name); });

}  // namespace
}  // namespace vorla
