// A small terminal emulator for the end-to-end tests: it understands the
// strings of the xterm video file (cursor addressing, clearing the screen and
// the line, the alternate screen) and the plain characters, and keeps the
// text of the screen. Attributes, colours and cursor visibility are read and
// dropped.
#pragma once

#include <algorithm>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

namespace fw::e2e {

class ScreenEmulator {
 public:
  ScreenEmulator(int rows, int cols) : rows_(rows), cols_(cols) { clear(); }

  void feed(const std::string &bytes) {
    for (char c : bytes) put(static_cast<unsigned char>(c));
  }

  // The screen's rows with trailing blanks removed, one per line.
  std::string text() const {
    std::string out;
    for (const std::string &r : cells_) {
      size_t end = r.find_last_not_of(' ');
      out += end == std::string::npos ? "" : r.substr(0, end + 1);
      out += '\n';
    }
    return out;
  }

  bool alternate() const { return alternate_; }
  // What a cell is drawn with (the Attr bits; kBackground: a background
  // colour other than black, as reverse video comes on a colour terminal),
  // where the cursor stands (row, column from 0) and whether it shows.
  enum Attr { kBold = 1, kReverse = 2, kBlink = 4, kUnderline = 8, kDim = 16, kBackground = 32 };
  int attr_at(int row, int col) const {
    if (row < 0 || row >= rows_ || col < 0 || col >= cols_) return 0;
    return attrs_[static_cast<size_t>(row)][static_cast<size_t>(col)];
  }
  std::pair<int, int> cursor() const { return {row_, col_}; }
  bool cursor_visible() const { return cursor_visible_; }
  // The bells rung so far.
  int bells() const { return bells_; }
  // A new size, as a terminal window takes it: what fits stays.
  void resize(int rows, int cols) {
    for (auto *grid : {&cells_, &saved_}) {
      grid->resize(static_cast<size_t>(rows), std::string(static_cast<size_t>(cols), ' '));
      for (std::string &r : *grid) r.resize(static_cast<size_t>(cols), ' ');
    }
    for (auto *grid : {&attrs_, &saved_attrs_}) {
      grid->resize(static_cast<size_t>(rows), std::vector<int>(static_cast<size_t>(cols), 0));
      for (std::vector<int> &r : *grid) r.resize(static_cast<size_t>(cols), 0);
    }
    rows_ = rows;
    cols_ = cols;
    row_ = std::min(row_, rows_ - 1);
    col_ = std::min(col_, cols_ - 1);
  }
  int rows() const { return rows_; }
  // Forgets what the screen shows, as a terminal whose contents another
  // program wrote over.
  void wipe() { clear(); }
  bool ever_alternate() const { return ever_alternate_; }
  // Sequences the emulator did not know (a sign the video file sends more).
  const std::vector<std::string> &unknown() const { return unknown_; }

 private:
  void clear() {
    cells_.assign(static_cast<size_t>(rows_), std::string(static_cast<size_t>(cols_), ' '));
    attrs_.assign(static_cast<size_t>(rows_), std::vector<int>(static_cast<size_t>(cols_), 0));
  }

  void put(unsigned char c) {
    if (state_ == State::escape) return escape(c);
    if (state_ == State::csi) return csi(c);
    if (state_ == State::charset) {
      state_ = State::text;
      return;
    }
    switch (c) {
      case 0x1b: state_ = State::escape; return;
      case '\r': col_ = 0; return;
      case '\n':
        // On the last row a new line scrolls the screen up, as xterm does.
        if (row_ < rows_ - 1) {
          ++row_;
        } else {
          cells_.erase(cells_.begin());
          cells_.push_back(std::string(static_cast<size_t>(cols_), ' '));
          attrs_.erase(attrs_.begin());
          attrs_.push_back(std::vector<int>(static_cast<size_t>(cols_), 0));
        }
        return;
      case '\b': if (col_ > 0) --col_; return;
      case 0x07: ++bells_; return;
      case 0x0e: case 0x0f: return;
      default: break;
    }
    if (c < 0x20) return;
    if (col_ >= cols_) {  // the engine never relies on wrapping; stay on the last cell
      col_ = cols_ - 1;
    }
    cells_[static_cast<size_t>(row_)][static_cast<size_t>(col_)] = static_cast<char>(c);
    attrs_[static_cast<size_t>(row_)][static_cast<size_t>(col_)] = attr_;
    if (col_ < cols_ - 1) ++col_;
  }

  void escape(unsigned char c) {
    if (c == '[') {
      state_ = State::csi;
      params_.clear();
      return;
    }
    state_ = (c == '(' || c == ')') ? State::charset : State::text;
    // DECSC and DECRC: the cursor saved and put back.
    if (c == '7') return void(decsc_ = {row_, col_});
    if (c == '8') return void(std::tie(row_, col_) = decsc_);
    if (state_ == State::text) unknown_.push_back(std::string("ESC ") + static_cast<char>(c));
  }

  void csi(unsigned char c) {
    if ((c >= '0' && c <= '9') || c == ';' || c == '?') {
      params_ += static_cast<char>(c);
      return;
    }
    state_ = State::text;
    std::vector<int> n = numbers();
    auto arg = [&](size_t i, int d) { return i < n.size() && n[i] > 0 ? n[i] : d; };
    switch (c) {
      case 'H': case 'f':
        row_ = std::min(arg(0, 1), rows_) - 1;
        col_ = std::min(arg(1, 1), cols_) - 1;
        return;
      case 'J':
        if (n.empty() || n[0] == 0) {
          cells_[static_cast<size_t>(row_)].replace(static_cast<size_t>(col_), std::string::npos,
                                                   static_cast<size_t>(cols_ - col_), ' ');
          for (int r = row_ + 1; r < rows_; ++r) cells_[static_cast<size_t>(r)].assign(static_cast<size_t>(cols_), ' ');
          blank_attrs(row_, col_);
          for (int r = row_ + 1; r < rows_; ++r) blank_attrs(r, 0);
        } else {
          clear();
        }
        return;
      case 'K':
        cells_[static_cast<size_t>(row_)].replace(static_cast<size_t>(col_), std::string::npos,
                                                 static_cast<size_t>(cols_ - col_), ' ');
        blank_attrs(row_, col_);
        return;
      case 'm':
        if (n.empty()) n.push_back(0);
        for (int v : n) {
          static const int on[] = {0, kBold, kDim, 0, kUnderline, kBlink, 0, kReverse};
          if (v == 0) attr_ = 0;
          else if (v >= 1 && v <= 7) attr_ |= on[v];
          else if ((v >= 41 && v <= 47) || (v >= 100 && v <= 107)) attr_ |= kBackground;
          else if (v == 40 || v == 49) attr_ &= ~kBackground;
          else if (v == 22) attr_ &= ~(kBold | kDim);
          else if (v == 24) attr_ &= ~kUnderline;
          else if (v == 25) attr_ &= ~kBlink;
          else if (v == 27) attr_ &= ~kReverse;
        }
        return;
      case 'c': case 't': return;
      case 'h': case 'l':
        if (params_ == "?25") cursor_visible_ = c == 'h';
        if (params_ == "?1049") {
          bool on = c == 'h';
          // Entering saves the cursor and leaving restores it, as xterm's
          // 1049 does.
          if (on != alternate_) {
            if (on) saved_cursor_ = {row_, col_};
            std::swap(cells_, saved_);
            std::swap(attrs_, saved_attrs_);
            if (on) clear();
            if (!on) std::tie(row_, col_) = saved_cursor_;
            alternate_ = on;
            ever_alternate_ = ever_alternate_ || on;
          }
        }
        return;
      default: unknown_.push_back("CSI " + params_ + static_cast<char>(c));
    }
  }

  void blank_attrs(int row, int from) {
    std::vector<int> &r = attrs_[static_cast<size_t>(row)];
    std::fill(r.begin() + std::min<long>(from, static_cast<long>(r.size())), r.end(), 0);
  }

  std::vector<int> numbers() const {
    std::vector<int> out;
    std::string p = params_;
    if (!p.empty() && p[0] == '?') p.erase(0, 1);
    size_t i = 0;
    while (i <= p.size()) {
      size_t j = p.find(';', i);
      if (j == std::string::npos) j = p.size();
      out.push_back(j > i ? std::stoi(p.substr(i, j - i)) : 0);
      i = j + 1;
    }
    return out;
  }

  enum class State { text, escape, csi, charset };
  int rows_, cols_;
  int row_ = 0, col_ = 0;
  State state_ = State::text;
  std::string params_;
  std::vector<std::string> cells_;
  std::vector<std::string> saved_ = std::vector<std::string>(static_cast<size_t>(rows_), std::string(static_cast<size_t>(cols_), ' '));
  std::vector<std::vector<int>> attrs_, saved_attrs_ = std::vector<std::vector<int>>(
                                           static_cast<size_t>(rows_), std::vector<int>(static_cast<size_t>(cols_), 0));
  int attr_ = 0;
  bool cursor_visible_ = true;
  bool alternate_ = false, ever_alternate_ = false;
  std::pair<int, int> decsc_{0, 0};
  std::pair<int, int> saved_cursor_{0, 0};  // where the main screen's cursor stood
  int bells_ = 0;
  std::vector<std::string> unknown_;
};

}  // namespace fw::e2e
