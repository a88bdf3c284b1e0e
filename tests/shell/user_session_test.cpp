// Faults found by using the whole window as a user does: each case drives real widgets.

#include <gtest/gtest.h>

#include <QAbstractItemView>
#include <QApplication>
#include <QComboBox>
#include <QTest>

#include "FrameTestSupport.h"
#include "imaging/ImagingKit.h"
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

}  // namespace
}  // namespace vorla
