// Texts of the dialogue system for whole-session tests, written from the
// system's own words.  Numbered prompts are rendered by the catalogue (its
// bytes are checked against the catalogue's texts in the prompt tests); the
// driver's and the reports' fixed lines are spelled out here.
#pragma once

#include <cmath>
#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

#include "support/session.h"

namespace kvam::test {

// The bytes of message n as the console shows them.
inline std::string msg(int n) {
  Session ses;
  ses.k->prompts.QVFORT(n);
  return ses.con.transcript;
}

inline const std::string CRLF = "\r\n";

inline std::string ERR() { return msg(23); }

// Start-up questions of the main program: prompt, then an empty free-form
// record ending its line.
inline std::string startup_questions() {
  return cp866("\r\n ЗАДАТЬ РЕЖИМ РАБОТЫ  : КВАМ - 1, ГЕНЕТИКА - 2\r\n") +
         cp866("\r\n ЦЕЛЬ и ОГРАНИЧЕНИЯ РАССЧИТЫВАЮТСЯ СОВМЕСТНО - 1, ПО ОТДЕЛЬНОСТИ - 2\r\n");
}

// The driver's title, `(/,/,/,'--***   К В А М  (КВАМ)  ***--',/,/)`.
inline std::string title() { return cp866("\r\n\r\n\r\n--***   К В А М  (КВАМ)  ***--\r\n\r\n\r\n"); }

// `(/,' --------------   BBОД ПОСТОЯННЫХ ПАРАМЕТРОВ ЗАВЕРШЕН   -----------',/)`
inline std::string constants_done() {
  return cp866("\r\n --------------   BBОД ПОСТОЯННЫХ ПАРАМЕТРОВ ЗАВЕРШЕН   -----------\r\n\r\n");
}

// The screen clear after the continue-or-finish answer: blank, ESC [ 2 J.
inline const std::string CLEAR = " \x1b[2J\r\n";

// `(1X,3(/),18X,' * * * *  К В А М  ЗABEPШИЛA PAБOTУ  * * * *',/,/)`
inline std::string closing_banner() {
  return " \r\n\r\n\r\n" + std::string(18, ' ') +
         cp866(" * * * *  К В А М  ЗABEPШИЛA PAБOTУ  * * * *") + "\r\n\r\n\r\n";
}

// `(34X,'ДО СВИДАНИЯ  !')`
inline std::string goodbye() { return std::string(34, ' ') + cp866("ДО СВИДАНИЯ  !") + CRLF; }

// `(1X,2(/),35X,5('* '),/)`: the run's opening mark on the report device.
inline std::string run_mark() { return " \r\n\r\n" + std::string(35, ' ') + "* * * * * \r\n\r\n"; }

// `(/,/,27X,'METOД CKOЛЬЗЯЩEГO ДOПУCKA',/)`
inline std::string msd_title() {
  return "\r\n\r\n" + std::string(27, ' ') + cp866("METOД CKOЛЬЗЯЩEГO ДOПУCKA") + "\r\n\r\n";
}

inline std::string finished() { return cp866("\r\n\r\n  ЭTO OKOHЧATEЛЬHЫE OTBETЫ \r\n"); }
inline std::string unfinished() { return cp866("\r\n\r\n  ЭTO HEOKOHЧATEЛЬHЫE OTBETЫ \r\n"); }

// `(/,1X,'!*!*!   OПTИMИЗAЦИЯ ПPEKPAЩEHA ПO TPEБOBAHИЮ ПOЛЬЗOBATEЛЯ   !*!*!')`
inline std::string user_stop() {
  return cp866("\r\n !*!*!   OПTИMИЗAЦИЯ ПPEKPAЩEHA ПO TPEБOBAHИЮ ПOЛЬЗOBATEЛЯ   !*!*!\r\n");
}

// A number in the exponent forms of the reports: sign, "0.", d significant
// digits, the letter, the exponent with sign and two digits (beyond +-99 sign
// and three digits without the letter); right-aligned.
inline std::string eform(double v, int w, int d, char letter = 'E') {
  std::string out;
  if (v == 0.0) {
    out = "0." + std::string(static_cast<std::size_t>(d), '0') + letter + "+00";
  } else {
    char buf[64];
    std::snprintf(buf, sizeof buf, "%.*e", d - 1, std::fabs(v));
    std::string b = buf;  // "d.ddd...e+XX"
    std::string digits = b.substr(0, 1) + b.substr(2, static_cast<std::size_t>(d - 1));
    int e = std::stoi(b.substr(b.find('e') + 1)) + 1;
    char ex[16];
    std::snprintf(ex, sizeof ex, "%c%02d", e < 0 ? '-' : '+', e < 0 ? -e : e);
    // Beyond +-99 the exponent takes the letter's place: sign and three digits.
    out = std::string(v < 0 ? "-" : "") + "0." + digits + (e < -99 || e > 99 ? "" : std::string(1, letter)) + ex;
  }
  return std::string(static_cast<std::size_t>(w) - out.size(), ' ') + out;
}

inline std::string iform(int v, int w) {
  std::string s = std::to_string(v);
  return std::string(static_cast<std::size_t>(w) - s.size(), ' ') + s;
}

// The final summary of a flexible tolerance run.
inline std::string msd_summary(int niter, int nfcall, double f, const std::vector<double>& x) {
  std::string out = cp866("\r\n\r\n ЧИСЛО ИТЕРАЦИЙ                 -") + iform(niter, 6) + CRLF +
                    cp866(" ЧИСЛО ВЫЧИСЛЕННЫХ ФУНКЦИЙ      -") + iform(nfcall, 6) + CRLF +
                    cp866(" ЗНАЧЕНИЕ ФУНКЦИИ КАЧЕСТВА      -") + eform(f, 23, 15, 'D') + CRLF +
                    cp866(" КООРДИНАТЫ ВЕКТОРА ПОИСКА :") + CRLF;
  for (std::size_t i = 0; i < x.size(); i += 3) {
    out += " ";
    for (std::size_t j = i; j < x.size() && j < i + 3; ++j) out += eform(x[j], 26, 15, 'D');
    out += CRLF;
  }
  return out;
}

inline void write_file(const std::string& name, const std::string& bytes) {
  std::ofstream f(name, std::ios::binary);
  f << bytes;
}

// Number of non-overlapping occurrences of `what` in `in`.
inline int count(const std::string& in, const std::string& what) {
  int n = 0;
  for (std::size_t p = in.find(what); p != std::string::npos; p = in.find(what, p + what.size())) ++n;
  return n;
}

}  // namespace kvam::test
