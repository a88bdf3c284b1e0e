#pragma once
// Commands as data: one table of command identifiers, each with its handler and its enable
// and check rules. Menus, toolbar buttons and accelerators share the one QAction of an
// identifier; the rules are evaluated here and nowhere else, and a command whose rule says
// disabled is never executed, whatever sent it.

#include <QObject>
#include <functional>
#include <map>

class QAction;

namespace vorla {

struct CommandRule {
  int id = 0;
  std::function<bool()> enabled;  // empty: always enabled
  std::function<bool()> checked;  // empty: the command is not checkable
  std::function<void()> handler;
};

class CCommandRouter : public QObject {
 public:
  explicit CCommandRouter(QObject* parent = nullptr);

  // Adds a command, or replaces the rule of one already there.
  void Add(CommandRule rule);
  bool Has(int id) const { return m_rules.count(id) != 0; }

  // The one action of a command, made on first use (its text is set by whoever shows it).
  QAction* Action(int id);

  bool IsEnabled(int id) const;
  bool IsChecked(int id) const;
  // Runs the command when it is known and enabled; returns whether it ran.
  bool Execute(int id);

  // Re-evaluates every rule and updates the actions: the idle update.
  void UpdateAll();
  // Asks for an UpdateAll once control returns to the event loop (coalesced).
  void ScheduleUpdate();
  // While gate says false, every command is disabled (long work under way).
  void SetGate(std::function<bool()> gate) { m_gate = std::move(gate); }
  // Runs after every UpdateAll, for what follows the same state as the commands (the title).
  void SetAfterUpdate(std::function<void()> after) { m_afterUpdate = std::move(after); }

 private:
  std::map<int, CommandRule> m_rules;
  std::map<int, QAction*> m_actions;
  bool m_updatePending = false;
  std::function<void()> m_afterUpdate;
  std::function<bool()> m_gate;
};

}  // namespace vorla
