// Faults found by using the whole window as a user does: each case drives real widgets.

#include <gtest/gtest.h>

#include <QAbstractItemView>
#include <QApplication>
#include <QComboBox>
#include <QTest>

#include "FrameTestSupport.h"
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

}  // namespace
}  // namespace vorla
