/*
 * Converts a session plan to text and back, one item a line, and turns raw random words into
 * weighted picks. to_text passes names and texts through escape, so a line break inside one
 * becomes \x0A and cannot split an item; from_text cuts a line at its separators first and
 * unescapes the pieces afterwards. A field at its default writes no line, and from_text leaves it
 * at that default.
 */
#include "fuzz/session_plan.h"

#include <cstdio>
#include <sstream>
#include <stdexcept>

namespace kvam::fuzz {

std::string escape(const std::string& bytes) {
  std::string out;
  // Unsigned, so that a byte such as 0xE9 prints as \xE9; a negative char would be widened to
  // FFFFFFE9 and cut by the buffer.
  for (unsigned char c : bytes) {
    if (c == '\\') {
      out += "\\\\";
    } else if (c >= 0x20 && c <= 0x7E) {
      out.push_back(static_cast<char>(c));
    } else {
      char buf[5];
      std::snprintf(buf, sizeof buf, "\\x%02X", c);
      out += buf;
    }
  }
  // A blank at the end would be lost to an editor that trims lines.
  if (!out.empty() && out.back() == ' ') out.replace(out.size() - 1, 1, "\\x20");
  return out;
}

std::string unescape(const std::string& text) {
  std::string out;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] != '\\') {
      out.push_back(text[i]);
      continue;
    }
    if (i + 1 < text.size() && text[i + 1] == '\\') {
      out.push_back('\\');
      ++i;
      continue;
    }
    // Both hex digits must be present: "\x4" at the end of the text falls through to the throw, as
    // does a lone backslash.
    if (i + 3 < text.size() && text[i + 1] == 'x') {
      out.push_back(static_cast<char>(std::stoi(text.substr(i + 2, 2), nullptr, 16)));
      i += 3;
      continue;
    }
    throw std::runtime_error("bad escape in \"" + text + "\"");
  }
  return out;
}

std::string to_text(const SessionPlan& plan) {
  std::string out;
  if (!plan.summary.empty()) out += "# " + plan.summary + "\n";
  if (plan.generations) out += "generations " + std::to_string(plan.generations) + "\n";
  if (plan.trace) out += plan.trace_name.empty() ? "trace\n" : "trace " + escape(plan.trace_name) + "\n";
  if (!plan.record.empty()) out += "record " + escape(plan.record) + "\n";
  for (const auto& [name, target] : plan.links) out += "link " + escape(name) + " > " + escape(target) + "\n";
  if (!plan.console_file.empty()) out += "console-file " + escape(plan.console_file) + "\n";
  if (plan.long_run) out += "long\n";
  if (plan.budget) out += "budget " + std::to_string(plan.budget) + "\n";
  if (!plan.problem.empty()) out += "problem " + escape(plan.problem) + "\n";
  for (const auto& [name, lines] : plan.files)
    for (const auto& l : lines) out += "file " + escape(name) + " > " + escape(l) + "\n";
  for (const auto& [poll, key] : plan.keys)
    out += "key " + std::to_string(poll) + " " + std::to_string(key) + "\n";
  for (const auto& l : plan.console) out += "> " + escape(l) + "\n";
  return out;
}

SessionPlan from_text(const std::string& text) {
  SessionPlan plan;
  std::istringstream in(text);
  std::string line;
  while (std::getline(in, line)) {
    if (line.empty()) continue;
    if (line[0] == '#') {
      // Later comments are dropped once the summary is set. A bare "#" yields an empty summary, so
      // the next comment can still fill it.
      if (plan.summary.empty()) plan.summary = line.substr(line.size() > 1 && line[1] == ' ' ? 2 : 1);
    } else if (line.rfind("> ", 0) == 0 || line == ">") {
      // An empty answer is saved as "> "; the bare ">" left by trimming reads back as the same
      // empty answer.
      plan.console.push_back(unescape(line.size() > 2 ? line.substr(2) : ""));
    } else if (line.rfind("file ", 0) == 0) {
      // The first separator counts, so the text may hold another: "file a > b > c" gives file a
      // the line "b > c".
      std::size_t sep = line.find(" > ", 5);
      std::string rest;
      if (sep == std::string::npos) {
        // "file NAME >" with an empty line (an editor may drop the blank).
        if (line.back() != '>' || line.size() < 7) throw std::runtime_error("bad line: " + line);
        // Points at the blank before '>': for "file a >" sep is 6 and the name is "a". The length
        // check above keeps sep - 5 from wrapping below zero.
        sep = line.size() - 2;
      } else {
        rest = line.substr(sep + 3);
      }
      plan.files[unescape(line.substr(5, sep - 5))].push_back(unescape(rest));
    } else if (line.rfind("key ", 0) == 0) {
      std::istringstream f(line.substr(4));
      long poll = 0;
      int key = 0;
      if (!(f >> poll >> key)) throw std::runtime_error("bad line: " + line);
      plan.keys.emplace_back(poll, key);
    } else if (line == "trace") {
      plan.trace = true;
    } else if (line.rfind("trace ", 0) == 0) {
      plan.trace = true;
      plan.trace_name = unescape(line.substr(6));
    } else if (line.rfind("record ", 0) == 0) {
      plan.record = unescape(line.substr(7));
    } else if (line.rfind("link ", 0) == 0) {
      std::size_t sep = line.find(" > ", 5);
      if (sep == std::string::npos) throw std::runtime_error("bad line: " + line);
      // A repeated link name replaces the earlier target, whereas repeated file lines accumulate.
      plan.links[unescape(line.substr(5, sep - 5))] = unescape(line.substr(sep + 3));
    } else if (line.rfind("console-file ", 0) == 0) {
      plan.console_file = unescape(line.substr(13));
    } else if (line.rfind("problem ", 0) == 0) {
      plan.problem = unescape(line.substr(8));
    } else if (line.rfind("budget ", 0) == 0) {
      plan.budget = std::stol(line.substr(7));
    } else if (line == "long") {
      plan.long_run = true;
    } else if (line.rfind("generations ", 0) == 0) {
      plan.generations = std::stoi(line.substr(12));
    } else {
      throw std::runtime_error("bad line: " + line);
    }
  }
  return plan;
}

// Walks the weights, taking each off the draw until it fits: with {5, 3, 2} a draw of 6 passes 5,
// leaves 1 and picks index 1.
int Choices::weighted(std::initializer_list<int> weights) {
  int total = 0;
  for (int w : weights) total += w;
  int r = below(total);
  int i = 0;
  for (int w : weights) {
    if (r < w) return i;
    r -= w;
    ++i;
  }
  // Reached when the weights are empty or all zero.
  return 0;
}

// The first byte is the highest. Missing bytes still shift in as zeros, so a tail of 01 02 gives
// 0x01020000.
std::uint32_t ByteChoices::next() {
  std::uint32_t v = 0;
  for (int b = 0; b < 4; ++b) {
    v <<= 8;
    if (pos_ < size_) v |= data_[pos_++];
  }
  return v;
}

}  // namespace kvam::fuzz
