#pragma once
// The About box: the program's icon, name and version, one line on what it does, and OK.

#include <QDialog>

namespace vorla {

class CAboutDlg : public QDialog {
  Q_OBJECT

 public:
  explicit CAboutDlg(QWidget* parent = nullptr);
};

}  // namespace vorla
