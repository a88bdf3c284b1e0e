#include <gtest/gtest.h>

#include <QStringList>
#include <string>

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

}  // namespace
}  // namespace vorla
