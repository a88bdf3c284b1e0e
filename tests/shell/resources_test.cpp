#include <gtest/gtest.h>

#include <QFile>
#include <QImage>
#include <QLabel>
#include <QPixmap>
#include <QPushButton>
#include <QTemporaryDir>

#include "shell/AboutDlg.h"
#include "shell/AppResources.h"
#include "shell/MainFrameTables_p.h"
#include "ui/CommandIds.h"

namespace vorla {
namespace {

TEST(HelpPage, FoundBesideTheProgramInTheBuildTreeAndNowhereElse) {
  const QString page = HelpPagePath(QStringLiteral(VORLA_BIN_DIR));
  ASSERT_FALSE(page.isEmpty());
  QFile file(page);
  ASSERT_TRUE(file.open(QIODevice::ReadOnly));
  const QString html = QString::fromUtf8(file.readAll());
  for (const char* section : {"id=\"open\"", "id=\"threshold\"", "id=\"tilt\"", "id=\"extract\"",
                              "id=\"edit\"", "id=\"save\"", "id=\"host\""})
    EXPECT_TRUE(html.contains(QString::fromUtf8(section))) << section;
  QTemporaryDir elsewhere;
  EXPECT_TRUE(HelpPagePath(elsewhere.path()).isEmpty());
}

// The arrow keys' row says the steps the view takes: 10 units, Shift 100, Ctrl 1.
TEST(HelpPage, ArrowKeyStepsAreTheViewsOwn) {
  QFile file(HelpPagePath(QStringLiteral(VORLA_BIN_DIR)));
  ASSERT_TRUE(file.open(QIODevice::ReadOnly));
  const QString html = QString::fromUtf8(file.readAll());
  const qsizetype row = html.indexOf(QStringLiteral("<td>方向鍵</td>"));
  ASSERT_GE(row, 0);
  const QString text = html.mid(row, html.indexOf(QStringLiteral("</tr>"), row) - row);
  EXPECT_TRUE(text.contains(QStringLiteral("：10 單位"))) << text.toStdString();
  EXPECT_TRUE(text.contains(QStringLiteral("<kbd>Shift</kbd> 100 單位"))) << text.toStdString();
  EXPECT_TRUE(text.contains(QStringLiteral("<kbd>Ctrl</kbd> 1 單位"))) << text.toStdString();
}

// An icon that draws nothing at a toolbar size is as good as none.
bool DrawsSomething(const QIcon& icon, int size) {
  const QImage image = icon.pixmap(size, size).toImage();
  if (image.isNull()) return false;
  for (int y = 0; y < image.height(); ++y)
    for (int x = 0; x < image.width(); ++x)
      if (qAlpha(image.pixel(x, y)) > 128) return true;
  return false;
}

TEST(Icons, EveryToolbarCommandAndTheProgramDrawAtSixteenAndTwentyFour) {
  int commands = 0;
  for (const frame::ToolBarDef& bar : frame::ToolBarTable()) {
    for (int id : bar.entries) {
      if (id == frame::kSeparatorEntry || id == frame::kZoomBoxEntry ||
          id == frame::kThreshLabelEntry || id == frame::kThreshSliderEntry ||
          id == frame::kThreshSpinEntry)
        continue;
      ++commands;
      for (int size : {16, 24})
        EXPECT_TRUE(DrawsSomething(CommandIcon(id), size))
            << bar.objectName << " " << id << " " << size;
    }
  }
  EXPECT_EQ(commands, 23);  // every command button of the three bars was looked at
  EXPECT_TRUE(CommandIcon(cmd::kExit).isNull());
  EXPECT_TRUE(DrawsSomething(AppIcon(), 32));
}

TEST(AboutBox, TitleVersionAndOk) {
  CAboutDlg about;
  EXPECT_EQ(about.windowTitle(), QStringLiteral("關於 VorlaScan"));
  EXPECT_EQ(about.findChild<QLabel*>(QStringLiteral("aboutName"))->text(),
            QStringLiteral("VorlaScan Ver. 2.80.00"));
  EXPECT_FALSE(about.findChild<QLabel*>(QStringLiteral("aboutLine"))->text().isEmpty());
  auto* ok = about.findChild<QPushButton*>();
  ASSERT_NE(ok, nullptr);
  EXPECT_EQ(ok->text(), QStringLiteral("確定"));
  EXPECT_TRUE(ok->isDefault());
}

}  // namespace
}  // namespace vorla
