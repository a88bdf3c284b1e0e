#pragma once
// Long work in the window: the document's compute steps run on a worker thread while the
// window keeps painting. RunAndWait holds its caller (the command) until the finish step ran
// on this thread, with every command disabled and the user's input to the window held back
// meanwhile, and shows a progress window, with a cancel button when the work can stop
// cleanly, once the work has taken half a second. RunInBackground holds nothing: its finish
// step comes whenever the work is done (the fidelity summary after an extraction).

#include <QObject>
#include <QPointer>
#include <QProgressDialog>
#include <QString>
#include <QTimer>
#include <functional>
#include <list>
#include <memory>
#include <optional>
#include <utility>

#include "document/BackgroundWork.h"

class QEventLoop;
class QWidget;

namespace vorla {

class CLongWork : public QObject {
 public:
  // How long work runs before its progress window shows.
  static constexpr int kProgressDelayMs = 500;

  // owner: the window the progress window belongs to and whose input is held back.
  explicit CLongWork(QWidget* owner);
  ~CLongWork() override;
  CLongWork(const CLongWork&) = delete;
  CLongWork& operator=(const CLongWork&) = delete;

  // compute on a worker thread, then finish here; returns once finish has run. false, with
  // neither run, while other work is under way. text is the progress window's; cancellable
  // gives it a cancel button, which makes the finish step hear kCancelled.
  template <class Result>
  bool RunAndWait(const QString& text, bool cancellable,
                  std::function<Result(const CancelFlag&)> compute,
                  std::function<void(std::optional<Result>, JobEnd)> finish);
  // compute on a worker thread; finish here once it is done, later. Never refused.
  template <class Result>
  void RunInBackground(std::function<Result(const CancelFlag&)> compute,
                       std::function<void(std::optional<Result>, JobEnd)> finish);

  // Work of RunAndWait under way: commands are off.
  bool IsBusy() const { return m_waiting; }
  // Asks the work under way to stop, as the cancel button does.
  void Cancel() { m_work.Cancel(); }
  // Shows the progress window now, as the half-second timer does; the window, or null.
  QProgressDialog* ShowProgress();
  QProgressDialog* Progress() const { return m_progress; }
  // Runs here when waiting work begins and when it has ended, so that the commands follow.
  void SetBusyChanged(std::function<void()> changed) { m_busyChanged = std::move(changed); }
  // Runs on the worker before every compute step (tests hold the work with it).
  void SetComputeHook(std::function<void()> hook) { m_hook = std::move(hook); }
  // Serves events until the background work is done; false when it does not end within the
  // safety limit (which only keeps a broken build from hanging).
  bool WaitForBackground();
  bool HasBackgroundWork() const { return !m_background.empty(); }

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  // Posts finish steps to this object's thread.
  class Poster : public IUiPoster {
   public:
    explicit Poster(QObject* context) : m_context(context) {}
    void Post(std::function<void()> task) override;

   private:
    QObject* m_context;
  };
  // The waiting part of RunAndWait once the work has started.
  void Wait(const QString& text, bool cancellable);
  void EndWait();
  bool IsProgressWidget(QObject* object) const;
  std::function<void()> Hook() const { return m_hook; }

  QWidget* m_owner;
  Poster m_poster{this};
  CBackgroundWork m_work{m_poster};
  std::list<std::unique_ptr<CBackgroundWork>> m_background;
  QTimer m_progressTimer;
  QPointer<QProgressDialog> m_progress;
  QEventLoop* m_loop = nullptr;
  bool m_waiting = false;
  bool m_done = false;
  QString m_text;
  bool m_cancellable = false;
  std::function<void()> m_hook;
  std::function<void()> m_busyChanged;
};

template <class Result>
bool CLongWork::RunAndWait(const QString& text, bool cancellable,
                           std::function<Result(const CancelFlag&)> compute,
                           std::function<void(std::optional<Result>, JobEnd)> finish) {
  if (m_waiting) return false;
  m_done = false;
  const bool started = m_work.Start<Result>(
      [hook = Hook(), compute = std::move(compute)](const CancelFlag& cancel) {
        if (hook) hook();
        return compute(cancel);
      },
      [this, finish = std::move(finish)](std::optional<Result> result, JobEnd end) {
        finish(std::move(result), end);
        m_done = true;
        EndWait();
      });
  if (!started) return false;
  Wait(text, cancellable);
  return true;
}

template <class Result>
void CLongWork::RunInBackground(std::function<Result(const CancelFlag&)> compute,
                                std::function<void(std::optional<Result>, JobEnd)> finish) {
  m_background.push_back(std::make_unique<CBackgroundWork>(m_poster));
  CBackgroundWork* work = m_background.back().get();
  work->Start<Result>(
      [hook = Hook(), compute = std::move(compute)](const CancelFlag& cancel) {
        if (hook) hook();
        return compute(cancel);
      },
      [this, work, finish = std::move(finish)](std::optional<Result> result, JobEnd end) {
        finish(std::move(result), end);
        // Gone once its finish has run; later, so that it is not destroyed inside its own call.
        QTimer::singleShot(0, this, [this, work] {
          m_background.remove_if([work](const auto& w) { return w.get() == work; });
        });
      });
}

}  // namespace vorla
