#include "ui/AppMessageBox.h"

#include <QAbstractButton>
#include <QApplication>
#include <QMessageBox>
#include <QPointer>
#include <QWidget>
#include <utility>

#include "ui/StringTable.h"

namespace vorla {
namespace {

// The box's owner, default caption and test responder live in one object parented to the
// application, so they end with it and no global state outlives the program's one
// application object.
class MessageBoxService : public QObject {
 public:
  explicit MessageBoxService(QObject* parent) : QObject(parent) {
    setObjectName(QStringLiteral("vorla-message-box-service"));
  }
  QPointer<QWidget> owner;
  QString title = QStringLiteral("VorlaScan");
  MessageBoxResponder responder;

  static MessageBoxService* Instance() {
    QCoreApplication* app = QCoreApplication::instance();
    if (!app) return nullptr;
    auto* found = app->findChild<MessageBoxService*>(QStringLiteral("vorla-message-box-service"),
                                                     Qt::FindDirectChildrenOnly);
    return found ? found : new MessageBoxService(app);
  }
};

QMessageBox::StandardButtons ButtonsFor(int flags) {
  switch (flags & 0xF) {
    case MB_OKCANCEL: return QMessageBox::Ok | QMessageBox::Cancel;
    case MB_YESNOCANCEL: return QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel;
    case MB_YESNO: return QMessageBox::Yes | QMessageBox::No;
    default: return QMessageBox::Ok;
  }
}

QMessageBox::Icon IconFor(int flags) {
  switch (flags & 0xF0) {
    case MB_ICONSTOP: return QMessageBox::Critical;
    case MB_ICONQUESTION: return QMessageBox::Question;
    case MB_ICONEXCLAMATION: return QMessageBox::Warning;
    case MB_ICONINFORMATION: return QMessageBox::Information;
    default: return QMessageBox::NoIcon;
  }
}

int AnswerFor(int button) {
  switch (button) {
    case QMessageBox::Yes: return IDYES;
    case QMessageBox::No: return IDNO;
    case QMessageBox::Cancel: return IDCANCEL;
    default: return IDOK;
  }
}

}  // namespace

int AppMessageBox(const QString& text, const QString& caption, int flags) {
  MessageBoxService* service = MessageBoxService::Instance();
  const QString shownCaption =
      !caption.isEmpty() ? caption : (service ? service->title : QStringLiteral("VorlaScan"));
  if (service && service->responder) return service->responder(text, shownCaption, flags);
  QMessageBox box(IconFor(flags), shownCaption, text, ButtonsFor(flags),
                  service ? service->owner.data() : nullptr);
  // The buttons speak the program's language whatever translations the system has; the
  // toolkit's own texts would be English on most desktops.
  const std::pair<QMessageBox::StandardButton, int> kButtonTexts[] = {
      {QMessageBox::Yes, str::kYes},
      {QMessageBox::No, str::kNo},
      {QMessageBox::Cancel, str::kCancel},
      {QMessageBox::Ok, str::kOk},
  };
  for (const auto& [which, label] : kButtonTexts)
    if (QAbstractButton* button = box.button(which)) button->setText(VorlaString(label));
  // Closing the box without a button counts as its escape button: Cancel or No when offered.
  return AnswerFor(box.exec());
}

void SetMessageBoxOwner(QWidget* owner, const QString& appTitle) {
  if (MessageBoxService* service = MessageBoxService::Instance()) {
    service->owner = owner;
    if (!appTitle.isEmpty()) service->title = appTitle;
  }
}

void SetMessageBoxResponder(MessageBoxResponder responder) {
  if (MessageBoxService* service = MessageBoxService::Instance())
    service->responder = std::move(responder);
}

}  // namespace vorla
