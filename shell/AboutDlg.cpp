#include "shell/AboutDlg.h"

#include <QGridLayout>
#include <QIcon>
#include <QLabel>
#include <QPushButton>

#include "shell/AppResources.h"
#include "ui/StringTable.h"

namespace vorla {

CAboutDlg::CAboutDlg(QWidget* parent) : QDialog(parent) {
  setWindowTitle(VorlaString(str::kAboutTitle));
  setObjectName(QStringLiteral("aboutDialog"));

  auto* icon = new QLabel(this);
  icon->setPixmap(AppIcon().pixmap(32, 32));
  auto* name = new QLabel(QStringLiteral("VorlaScan Ver. " VORLA_VERSION_TEXT), this);
  name->setObjectName(QStringLiteral("aboutName"));
  auto* line = new QLabel(VorlaString(str::kAboutLine), this);
  line->setObjectName(QStringLiteral("aboutLine"));
  auto* ok = new QPushButton(VorlaString(str::kOk), this);
  ok->setDefault(true);
  connect(ok, &QPushButton::clicked, this, &QDialog::accept);

  auto* grid = new QGridLayout(this);
  grid->addWidget(icon, 0, 0, 2, 1, Qt::AlignTop);
  grid->addWidget(name, 0, 1);
  grid->addWidget(line, 1, 1);
  grid->addWidget(ok, 0, 2, Qt::AlignTop);
  grid->setHorizontalSpacing(16);
  setFixedSize(sizeHint());
}

}  // namespace vorla
