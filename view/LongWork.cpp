#include "view/LongWork.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QEvent>
#include <QEventLoop>
#include <QProgressDialog>
#include <QWidget>
#include <chrono>
#include <thread>

#include "ui/StringTable.h"

namespace vorla {

namespace {

// The user's input: held back from the window while work runs.
bool IsInput(QEvent::Type type) {
  switch (type) {
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease:
    case QEvent::MouseButtonDblClick:
    case QEvent::MouseMove:
    case QEvent::KeyPress:
    case QEvent::KeyRelease:
    case QEvent::Shortcut:
    case QEvent::ShortcutOverride:
    case QEvent::Wheel:
    case QEvent::DragEnter:
    case QEvent::DragMove:
    case QEvent::Drop:
    case QEvent::ContextMenu:
    case QEvent::TouchBegin: return true;
    default: return false;
  }
}

}  // namespace

void CLongWork::Poster::Post(std::function<void()> task) {
  QMetaObject::invokeMethod(m_context, std::move(task), Qt::QueuedConnection);
}

CLongWork::CLongWork(QWidget* owner) : QObject(owner), m_owner(owner) {
  m_progressTimer.setSingleShot(true);
  connect(&m_progressTimer, &QTimer::timeout, this, [this] { ShowProgress(); });
}

CLongWork::~CLongWork() {
  if (m_loop) m_loop->quit();
  delete m_progress;
}

void CLongWork::Wait(const QString& text, bool cancellable) {
  m_text = text;
  m_cancellable = cancellable;
  m_waiting = true;
  if (m_busyChanged) m_busyChanged();
  qApp->installEventFilter(this);
  m_progressTimer.start(kProgressDelayMs);
  // The finish step comes through the event loop; until it has, the window is served here.
  if (!m_done) {
    QEventLoop loop;
    m_loop = &loop;
    loop.exec();
    m_loop = nullptr;
  }
  m_waiting = false;
  if (m_busyChanged) m_busyChanged();
}

void CLongWork::EndWait() {
  m_progressTimer.stop();
  qApp->removeEventFilter(this);
  if (m_progress) m_progress->hide();
  if (m_loop) m_loop->quit();
}

QProgressDialog* CLongWork::ShowProgress() {
  if (!m_waiting) return nullptr;
  if (!m_progress) {
    m_progress = new QProgressDialog(m_owner);
    m_progress->setObjectName(QStringLiteral("longWorkProgress"));
    m_progress->setWindowModality(Qt::WindowModal);
    m_progress->setRange(0, 0);  // no percentage: the window says the work goes on
    m_progress->setAutoReset(false);
    m_progress->setAutoClose(false);
    connect(m_progress, &QProgressDialog::canceled, this, [this] { Cancel(); });
  }
  m_progress->setLabelText(m_text);
  m_progress->setWindowTitle(m_owner ? m_owner->window()->windowTitle() : QString());
  if (m_cancellable) {
    m_progress->setCancelButtonText(VorlaString(str::kStop));
  } else {
    m_progress->setCancelButton(nullptr);
  }
  m_progress->show();
  return m_progress;
}

bool CLongWork::IsProgressWidget(QObject* object) const {
  for (QObject* o = object; o; o = o->parent())
    if (o == m_progress) return true;
  return false;
}

bool CLongWork::eventFilter(QObject* watched, QEvent* event) {
  if (m_waiting && IsInput(event->type()) && !IsProgressWidget(watched)) {
    event->ignore();
    return true;
  }
  return QObject::eventFilter(watched, event);
}

bool CLongWork::WaitForBackground() {
  QElapsedTimer clock;
  clock.start();
  while (!m_background.empty()) {
    if (clock.elapsed() > 60000) return false;
    QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  return true;
}

}  // namespace vorla
