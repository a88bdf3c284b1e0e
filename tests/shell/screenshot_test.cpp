#include <gtest/gtest.h>

#include <QApplication>
#include <QFileInfo>
#include <QGuiApplication>
#include <QMenu>
#include <QMenuBar>
#include <QScreen>
#include <QTest>
#include <cstdlib>

#include "FrameTestSupport.h"
#include "ui/CommandIds.h"
#include "view/VorlaScanView.h"

namespace vorla {
namespace {

// Not a check: makes the picture of the window shown in the README. Runs only when
// VORLA_SCREENSHOT names the PNG to write, on a real display (xvfb-run with a CJK font):
//   xvfb-run -a env QT_QPA_PLATFORM=xcb VORLA_SCREENSHOT=docs/screenshot.png
//     build/tests/vorla_shell_tests --gtest_filter='Screenshot.*'
// It also writes the same with the file menu open (NAME-menu.png).
TEST(Screenshot, MainWindowOnACorpusPage) {
  const char* out = std::getenv("VORLA_SCREENSHOT");
  if (!out) GTEST_SKIP() << "VORLA_SCREENSHOT not set";
  const QString page = QStringLiteral(VORLA_SHARED_DIR "/corpus/lept_feynman-stamp.jpg");
  if (!QFileInfo::exists(page)) GTEST_SKIP() << "corpus page missing";

  test::FrameFixture f;
  f.frame->resize(1200, 780);
  f.frame->show();
  QTest::qWait(200);
  ASSERT_EQ(f.frame->OpenPath(page), 1);
  // Extract as the user does (F5), then pick a vertex to show its handles.
  ASSERT_TRUE(f.frame->Router().Execute(cmd::kExtract));
  ASSERT_TRUE(f.doc.HasPath());
  ASSERT_TRUE(f.frame->Router().Execute(cmd::kEdit));
  f.frame->ActiveView()->SelectVertex(static_cast<int32_t>(f.doc.GetPath().size() / 3));
  f.frame->SetReadout(523, 871);
  f.frame->UpdateCommandStates();
  QTest::qWait(300);

  const auto grab = [&f] {
    const QRect area = f.frame->frameGeometry();
    return QGuiApplication::primaryScreen()->grabWindow(0, area.x(), area.y(), area.width(),
                                                        area.height());
  };
  const QString path = QString::fromLocal8Bit(out);
  ASSERT_TRUE(grab().save(path));

  // The file menu open over the window, to show the texts at their size.
  QMenu* file = f.frame->menuBar()->actions().constFirst()->menu();
  file->popup(f.frame->mapToGlobal(f.frame->menuBar()->geometry().bottomLeft()));
  QTest::qWait(300);
  const QPixmap withMenu = grab();
  file->close();
  QString menuPath = path;
  menuPath.insert(menuPath.lastIndexOf(QLatin1Char('.')), QStringLiteral("-menu"));
  ASSERT_TRUE(withMenu.save(menuPath));
}

}  // namespace
}  // namespace vorla
