/*
 * Turns messages and logged errors into short-lived notices on screen, with a bounded queue for
 * those that find no place. Spawn creates every notice and either shows it or hides it in
 * `_queued`. Show raises `_visible` and starts the DestroyDelayed routine, which later removes the
 * notice, lowers the count and shows waiting ones. Both showing paths ask Fits first, while Trim
 * corrects the stack when the area has changed size.
 */
#include "services/BlimpSystem.h"

#include <algorithm>
#include <vector>

#include "engine/GameObject.h"
#include "engine/Time.h"
#include "engine/Widgets.h"
#include "services/MessageRouter.h"
#include "services/ServiceFactory.h"
#include "services/TextBlimp.h"

namespace vantry {

// The MessageRouter must be registered before this runs, as the resolved pointer is used at once.
void BlimpSystem::Start() {
  ServiceFactory::Instance().Resolve<MessageRouter>()->AddHandler(
      Handler<ShowBlimpMessage>::Bind(this, &BlimpSystem::OnShowBlimpMessage));
  _logReceiver = core::Log::AddReceiver([this](const std::string& condition, const std::string& stacktrace,
                                               core::LogLevel type) { OnLogMessage(condition, stacktrace, type); });
  // Hides the counter from the start, since nothing waits yet.
  UpdateQueuedText();
}

void BlimpSystem::OnDestroy() {
  // An id of 0 means no receiver is registered, so destruction before Start, or a second call,
  // removes nothing.
  if (_logReceiver) core::Log::RemoveReceiver(_logReceiver);
  _logReceiver = 0;
}

void BlimpSystem::OnShowBlimpMessage(const ShowBlimpMessage& message) { Spawn(message.BlimpText, false); }

void BlimpSystem::OnLogMessage(const std::string& condition, const std::string& /*stacktrace*/, core::LogLevel type) {
  // Spawn itself logs only at info level, which this test lets pass, so a notice cannot trigger
  // another one.
  if (type == core::LogLevel::Error || type == core::LogLevel::Exception) Spawn(condition, true);
}

void BlimpSystem::SpawnBlimp(const std::string& message) { Spawn(message, false); }

void BlimpSystem::Spawn(const std::string& message, bool fromLog) {
  // Without a template or a root the message is dropped before `onSpawned` hears of it.
  if (!TextBlimpTemplate || !BlimpRoot) return;
  std::string shown = message.substr(0, message.find('\n'));
  // The rest of a long text is for whoever reads the log; a logged line is there already.
  if (shown.size() != message.size() && !fromLog) core::Log::Info("Notice: " + message);
  engine::GameObject& notice = GetScene().Instantiate(TextBlimpTemplate, BlimpRoot);
  if (auto* blimp = notice.GetComponentInChildren<TextBlimp>()) blimp->SetData(shown);
  if (onSpawned) onSpawned(message);
  // A new notice must also queue when others wait, even if a place is free, or it would overtake
  // them.
  if (_visible < MaxVisible && _queued.empty() && Fits(notice)) {
    Show(&notice);
  } else {
    notice.SetActive(false);
    _queued.push_back(&notice);
    // If all fit and both limits are 3, seven notices in a burst show 1 to 3 and queue 4 to 7; the
    // fourth waiting one exceeds the limit, so 4 is dropped and 5 to 7 remain. With a limit of 0
    // or less the new notice itself is destroyed here, so `notice` must not be used after the
    // loop.
    while (static_cast<int>(_queued.size()) > std::max(0, MaxWaiting)) {
      engine::GameObject* dropped = _queued.front();
      _queued.pop_front();
      if (auto* blimp = dropped->GetComponentInChildren<TextBlimp>(); blimp && blimp->Text)
        core::Log::Info("Notice not shown (too many at once): " + blimp->Text->text);
      GetScene().Destroy(*dropped);
    }
    UpdateQueuedText();
  }
}

bool BlimpSystem::Fits(const engine::GameObject& notice) const {
  // An empty screen accepts any height; otherwise a notice taller than the root would block the
  // queue for good.
  if (_visible == 0) return true;
  auto* layout = BlimpRoot->GetComponent<engine::VerticalLayout>();
  if (!layout) return true;
  const float height = notice.transform.size.y * notice.transform.localScale.y;
  // A notice just made is active under BlimpRoot already: the layout counts it, with its spacing.
  const float others = layout->ContentHeight() - (notice.ActiveSelf() ? height + layout->spacing : 0);
  return others + layout->spacing + height <= BlimpRoot->transform.size.y;
}

void BlimpSystem::Trim() {
  auto* layout = BlimpRoot ? BlimpRoot->GetComponent<engine::VerticalLayout>() : nullptr;
  if (!layout) return;
  const float room = BlimpRoot->transform.size.y;
  std::vector<TextBlimp*> shown;  // oldest first
  for (engine::GameObject* c : BlimpRoot->Children())
    if (c->ActiveSelf() && !c->Destroyed())
      if (auto* blimp = c->GetComponentInChildren<TextBlimp>()) shown.push_back(blimp);
  // Room came back: a notice set small grows into it, back to its own type.
  for (TextBlimp* blimp : shown)
    if (blimp->Shrunk())
      blimp->FitWithin(blimp->Object().transform.size.y + std::max(0.0f, room - layout->ContentHeight()));
  // The height is read again after each hiding, and the loop stops before the last entry. Hidden
  // notices still count in `_visible` until their own routine ends.
  for (std::size_t i = 0; i + 1 < shown.size() && layout->ContentHeight() > room; ++i)
    shown[i]->Object().SetActive(false);
  // The newest always shows; when it alone is taller than the room, it is set smaller to fit.
  if (!shown.empty() && layout->ContentHeight() > room) {
    TextBlimp* newest = shown.back();
    // Only the excess is taken off: a notice of 80 with content 90 and room 60 must fit within 50.
    newest->FitWithin(newest->Object().transform.size.y - (layout->ContentHeight() - room));
  }
}

// The lifetime starts here, so time spent waiting does not shorten it. Each increment is matched
// by the decrement in DestroyDelayed.
void BlimpSystem::Show(engine::GameObject* notice) {
  notice->SetActive(true);
  ++_visible;
  StartRoutine(DestroyDelayed(notice));
}

void BlimpSystem::UpdateQueuedText() {
  if (!QueuedText) return;
  QueuedText->Object().SetActive(!_queued.empty());
  QueuedText->text = "+" + std::to_string(_queued.size()) + " more";
}

engine::Routine BlimpSystem::DestroyDelayed(engine::GameObject* go) {
  // Without the callback a plain wait on game time is enough; the choice is made once, when the
  // notice is shown.
  if (!ClockRunsWhilePaused) {
    co_await engine::WaitSeconds{LifetimeSeconds};
  } else {
    float left = LifetimeSeconds;
    // The callback is asked on each check during a pause, so the countdown can stop and resume
    // midway. `left` lives in the routine's frame, which keeps the reference valid while it is
    // suspended.
    engine::WaitUntil gone{[this, &left] {
      bool paused = engine::Time::TimeScale() <= 0;
      left -= paused && ClockRunsWhilePaused() ? engine::Time::UnscaledDeltaTime() : engine::Time::DeltaTime();
      return left <= 0;
    }};
    co_await std::move(gone);
  }
  go->GetScene().Destroy(*go);
  --_visible;
  // The place is given back first, then refilled strictly in order: when the front notice does not
  // fit, smaller ones behind it wait too.
  while (_visible < MaxVisible && !_queued.empty() && Fits(*_queued.front())) {
    engine::GameObject* next = _queued.front();
    _queued.pop_front();
    if (!next->Destroyed()) Show(next);
  }
  UpdateQueuedText();
}

}  // namespace vantry
