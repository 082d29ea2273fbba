#include "console/line_input.hpp"

namespace quorrin {
using namespace keycode;

void LineInput::BeginLine() {
  length_ = 0;
  read_ = 0;
  end_ = 0;
}

void LineInput::Store(std::uint8_t code, std::string& echo) {
  if (length_ == MaxLineLength) return;  // further characters are ignored silently
  buffer_[length_++] = code;
  if (length_ > furthest_) furthest_ = length_;
  echo += static_cast<char>(code);
}

void LineInput::Erase(std::string& echo) {
  if (length_ == 0) return;
  --length_;
  echo += "\b \b";
}

bool LineInput::Recall(std::string& echo) {
  if (length_ >= furthest_ || length_ == MaxLineLength || buffer_[length_] < ' ') return false;
  echo += static_cast<char>(buffer_[length_++]);
  return true;
}

bool LineInput::Edit(Key key, std::string& echo) {
  if (key.code == 0) return false;  // keys without a character do not edit
  if (key.code >= ' ') {
    Store(key.code, echo);
    return false;
  }
  switch (key.code) {
    case Backspace:
    case CtrlS:
      Erase(echo);
      break;
    case Esc:
    case CtrlA:
      while (length_ > 0) Erase(echo);
      break;
    case CtrlD:
      Recall(echo);
      break;
    case CtrlF:
      while (Recall(echo)) {
      }
      break;
    case Enter:
      buffer_[length_] = '\r';
      buffer_[length_ + 1] = '\n';
      end_ = length_ + 2;
      read_ = 0;
      echo += "\r\n";
      return true;
    default:
      break;  // other control codes are ignored
  }
  return false;
}

std::string LineInput::Line() const {
  return std::string(buffer_.begin(), buffer_.begin() + static_cast<std::ptrdiff_t>(length_));
}

}  // namespace quorrin
