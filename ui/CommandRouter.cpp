#include "ui/CommandRouter.h"

#include <QAction>
#include <QTimer>

namespace vorla {

CCommandRouter::CCommandRouter(QObject* parent) : QObject(parent) {}

void CCommandRouter::Add(CommandRule rule) {
  const int id = rule.id;
  m_rules[id] = std::move(rule);
  if (auto it = m_actions.find(id); it != m_actions.end())
    it->second->setCheckable(static_cast<bool>(m_rules[id].checked));
  ScheduleUpdate();
}

QAction* CCommandRouter::Action(int id) {
  if (auto it = m_actions.find(id); it != m_actions.end()) return it->second;
  auto* action = new QAction(this);
  action->setData(id);
  if (auto rule = m_rules.find(id); rule != m_rules.end())
    action->setCheckable(static_cast<bool>(rule->second.checked));
  // A checkable action flips its own state when triggered; the rule decides it instead.
  connect(action, &QAction::triggered, this, [this, id] {
    Execute(id);
    UpdateAll();
  });
  m_actions.emplace(id, action);
  ScheduleUpdate();
  return action;
}

bool CCommandRouter::IsEnabled(int id) const {
  auto it = m_rules.find(id);
  if (it == m_rules.end() || (m_gate && !m_gate())) return false;
  return !it->second.enabled || it->second.enabled();
}

bool CCommandRouter::IsChecked(int id) const {
  auto it = m_rules.find(id);
  return it != m_rules.end() && it->second.checked && it->second.checked();
}

bool CCommandRouter::Execute(int id) {
  auto it = m_rules.find(id);
  if (it == m_rules.end() || !IsEnabled(id) || !it->second.handler) return false;
  // Copy: a handler may replace rules while it runs.
  const std::function<void()> handler = it->second.handler;
  handler();
  ScheduleUpdate();
  return true;
}

void CCommandRouter::UpdateAll() {
  m_updatePending = false;
  for (auto& [id, action] : m_actions) {
    action->setEnabled(IsEnabled(id));
    if (action->isCheckable()) action->setChecked(IsChecked(id));
  }
  if (m_afterUpdate) m_afterUpdate();
}

void CCommandRouter::ScheduleUpdate() {
  if (m_updatePending) return;
  m_updatePending = true;
  QTimer::singleShot(0, this, [this] {
    if (m_updatePending) UpdateAll();
  });
}

}  // namespace vorla
