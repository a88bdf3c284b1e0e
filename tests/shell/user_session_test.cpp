// Faults found by using the whole window as a user does: each case drives real widgets.

#include <gtest/gtest.h>

#include <QAbstractItemView>
#include <QApplication>
#include <QComboBox>
#include <QFileDialog>
#include <QFileInfo>
#include <QLabel>
#include <QLibraryInfo>
#include <QTranslator>
#include <QTest>

#include "FrameTestSupport.h"
#include "imaging/ImagingKit.h"
#include "shell/AppResources.h"
#include "view/VorlaScanView.h"

namespace vorla {
namespace {

using test::FrameFixture;

// Picking a level from the zoom box's list: the box takes the focus while its list is
// open, and that focus must not undo the choice.
TEST(UserSessionZoomBox, PickingALevelFromTheListZooms) {
  FrameFixture f;
  f.OpenPicture();
  f.frame->show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(f.frame.get()));
  auto* box = f.frame->findChild<QComboBox*>(QStringLiteral("zoomBox"));
  CVorlaScanView* view = f.frame->ActiveView();
  ASSERT_NE(view->GetZoom(), 200);
  QTest::mouseClick(box, Qt::LeftButton);
  QAbstractItemView* list = box->view();
  ASSERT_TRUE(QTest::qWaitFor([&] { return list->isVisible(); }));
  const int row = box->findText(QStringLiteral("200%"));
  ASSERT_GE(row, 0);
  // The entry under the pointer is the list's current one; Return picks it as a click does.
  list->setCurrentIndex(list->model()->index(row, 0));
  QTest::keyClick(list, Qt::Key_Return);
  EXPECT_TRUE(QTest::qWaitFor([&] { return view->GetZoom() == 200; }));
  EXPECT_EQ(box->currentText(), QStringLiteral("200%"));
}

// A later start of the program names a file: the running window opens it once the later
// start has had its answer, instead of dropping it.
TEST(UserSessionLaterStart, FileNamedByALaterStartOpensInTheRunningWindow) {
  FrameFixture f;
  const QString path = f.File("later.bmp");
  ASSERT_NE(IKBmpFileSave(path.toStdString(), test::PictureWithInk(120, 80, 10, 10, 60, 40), {}),
            0);
  f.frame->OnLaterStart(QByteArray());  // only comes forward
  QCoreApplication::processEvents();
  EXPECT_FALSE(f.doc.HasPicture());

  f.frame->OnLaterStart(path.toUtf8());
  EXPECT_FALSE(f.doc.HasPicture());  // not while the request is being answered
  EXPECT_TRUE(QTest::qWaitFor([&] { return f.doc.HasPicture(); }));
  EXPECT_TRUE(f.boxes.asked.isEmpty()) << f.boxes.asked.join(QLatin1Char('|')).toStdString();
}

// The toolkit's file dialog, which every open, save and export command shows, labels its
// fields in the program's language once the system's translations are installed.
TEST(UserSessionTranslations, FileDialogLabelsAreChinese) {
  const QString folder = QLibraryInfo::path(QLibraryInfo::TranslationsPath);
  if (!QFileInfo::exists(folder + QStringLiteral("/qtbase_zh_TW.qm")))
    GTEST_SKIP() << "qt6-translations-l10n is not installed";
  QTranslator* translator = InstallToolkitTranslations(*qApp);
  ASSERT_NE(translator, nullptr);
  {
    QFileDialog dialog;
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    auto* label = dialog.findChild<QLabel*>(QStringLiteral("fileNameLabel"));
    ASSERT_NE(label, nullptr);
    EXPECT_FALSE(label->text().contains(QStringLiteral("name"), Qt::CaseInsensitive))
        << label->text().toStdString();
    auto* lookIn = dialog.findChild<QLabel*>(QStringLiteral("lookInLabel"));
    ASSERT_NE(lookIn, nullptr);
    EXPECT_NE(lookIn->text(), QStringLiteral("Look in:"));
  }
  QCoreApplication::removeTranslator(translator);
  delete translator;
}

// The pointer readout shows where the pointer is over the picture on screen, never a
// position left over from the picture shown before.
TEST(UserSessionReadout, ANewPictureStartsWithAnEmptyReadout) {
  FrameFixture f;
  f.OpenPicture();
  f.frame->show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(f.frame.get()));
  auto* readout = f.frame->findChild<QLabel*>(QStringLiteral("readout"));
  ASSERT_NE(readout, nullptr);
  QWidget* viewport = f.frame->ActiveView()->viewport();
  QTest::mouseMove(viewport, QPoint(40, 30));
  ASSERT_TRUE(QTest::qWaitFor([&] { return !readout->text().isEmpty(); }));

  ASSERT_EQ(f.doc.OpenPicture(test::PictureWithInk(200, 100, 20, 20, 80, 60), "next.bmp"), 1);
  EXPECT_TRUE(readout->text().isEmpty()) << readout->text().toStdString();
  QTest::mouseMove(viewport, QPoint(50, 35));
  EXPECT_TRUE(QTest::qWaitFor([&] { return !readout->text().isEmpty(); }));
}

}  // namespace
}  // namespace vorla
