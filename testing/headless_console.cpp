#include "testing/headless_console.hpp"

#include <algorithm>
#include <memory>

namespace quorrin {

void HeadlessDevice::Schedule(Event event) {
  // Nothing arrives in the past: arrival times only move forward.
  event.at = std::max(event.at, now_);
  // After every event at the same time or earlier, so equal times keep the
  // order they were given in.
  const auto at = std::upper_bound(events_.begin(), events_.end(), event.at,
                                   [](Micros t, const Event& e) { return t < e.at; });
  events_.insert(at, std::move(event));
}

void HeadlessDevice::Type(Micros at, std::string_view bytes) {
  Schedule({at, Event::Input, std::string(bytes)});
}

void HeadlessDevice::Break(Micros at) {
  Schedule({at, Event::BreakRequest, {}});
}

void HeadlessDevice::Resize(Micros at, int columns, int rows) {
  Schedule({at, Event::WindowSize, {}, columns, rows});
}

bool HeadlessDevice::DeliverKeys(Events& events) {
  for (const Key& key : decoded_) events.OnKey(key);
  const bool any = !decoded_.empty();
  decoded_.clear();
  return any;
}

bool HeadlessDevice::DeliverDue(Events& events) {
  // A lone Esc becomes a key once its time is up.
  decoder_.Expire(now_, decoded_);
  bool any = DeliverKeys(events);
  while (!events_.empty() && events_.front().at <= now_) {
    const Event event = std::move(events_.front());
    events_.erase(events_.begin());
    any = true;
    switch (event.kind) {
      case Event::Input: {
        const auto* data = reinterpret_cast<const std::uint8_t*>(event.bytes.data());
        decoder_.Feed(std::span(data, event.bytes.size()), event.at, decoded_);
        DeliverKeys(events);
        break;
      }
      case Event::BreakRequest:
        events.OnBreak();
        break;
      case Event::WindowSize:
        events.OnResize(event.columns, event.rows);
        break;
    }
  }
  return any;
}

void HeadlessDevice::Wait(std::optional<Micros> deadline, Events& events) {
  if (DeliverDue(events)) return;
  if (deadline && *deadline <= now_) return;
  // The decoder's own deadline (the end of a lone Esc) wakes it too.
  std::optional<Micros> wake = deadline;
  if (const auto esc = decoder_.Deadline(); esc && (!wake || *esc < *wake)) wake = esc;
  if (events_.empty() && !wake) {
    if (on_idle) on_idle();
    if (events_.empty()) throw OutOfInput{};
  }
  if (!events_.empty() && (!wake || events_.front().at <= *wake)) {
    now_ = std::max(now_, events_.front().at);
    DeliverDue(events);
    return;
  }
  now_ = std::max(now_, *wake);
  DeliverDue(events);
}

void HeadlessDevice::Show(const ScreenModel& model) {
  if (on_show) on_show(model, now_);
}

void HeadlessDevice::Exit(int status) {
  throw ProgramEnded{status};
}

HeadlessConsole::HeadlessConsole(int columns, int rows)
    : ModelConsole(std::make_unique<HeadlessDevice>(), ScreenModel(columns, rows)),
      device_(static_cast<HeadlessDevice&>(ModelConsole::Device())) {}

int HeadlessConsole::Run(const std::function<void(Console&)>& program) {
  try {
    program(*this);
  } catch (const ProgramEnded& end) {
    return end.status;
  }
  // A program that returns without ending through EndProgram is a fault of
  // the program; report it as a status no real end gives.
  return -1;
}

}  // namespace quorrin
