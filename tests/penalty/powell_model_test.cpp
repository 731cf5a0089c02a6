// Whole sessions with Powell's method, inside the penalty stages from far
// outside the box and alone on the problem without constraints: the
// balance listings, the iteration lines, the stage lines, the reports with
// their iteration and evaluation counts and points, and the inequality
// counts of the debug file are those of a second rendering of the method
// written from its description (data/powell_model.py writes data/powell_*).
#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

#include "support/session.h"

namespace kvam {
namespace {

using test::cp1251;
using test::cp866;
using test::Session;
using test::TempDir;

std::vector<std::string> data_lines(const std::string& file) {
  std::ifstream in(KVAM_SOURCE_DIR "/tests/penalty/data/" + file);
  EXPECT_TRUE(in) << file;
  std::vector<std::string> r;
  std::string line;
  while (std::getline(in, line)) r.push_back(line);
  return r;
}

std::vector<std::string> records(const std::string& t) {
  std::vector<std::string> r;
  std::size_t at = 0;
  for (std::size_t e; (e = t.find("\r\n", at)) != std::string::npos; at = e + 2) r.push_back(t.substr(at, e - at));
  return r;
}

// The records a user reads for the method's course and result: those that
// begin with one of these heads, and for some heads also the record after.
std::vector<std::string> course(const std::vector<std::string>& recs) {
  struct Head {
    const char* text;
    bool next;
  };
  static const Head heads[] = {{" ПEЧATЬ ЧACTHЫX ПPOИЗBOДHЫX ПO ФУНКЦИИ", true},
                               {" ЧACTHЫE ПPOИЗBОДНЫЕ ПO ФУНКЦИИ OГPАНИЧЕНИЙ", false},
                               {" BOЗMOЖHЫ OШИБKИ ПPИ OПPEДEЛEHИИ", true},
                               {" ИТЕР=", false},
                               {" х(i):", false},
                               {" * * *   ПPOИЗBOДИTCЯ KOPPEKTИPOBKA", false},
                               {" TOЧKA ЛУЧШAЯ ЧEM BXOДHAЯ", false},
                               {" ***  SEARCH HE MOЖET", false},
                               {" HOMEP ИTEPAЦИИ B METОДЕ ШTPAФHЫX ФУНКЦИЙ", false},
                               {" CУMMA HAPУШEHHЫX OГPAHИЧEHИЙ  ", false},
                               {" ЧИСЛО ИТЕРАЦИЙ", false},
                               {" ЧИСЛО ВЫЧИСЛЕННЫХ ФУНКЦИЙ", false},
                               {" ЗНАЧЕНИЕ ФУНКЦИИ КАЧЕСТВА", false},
                               {" КООРДИНАТЫ ВЕКТОРА ПОИСКА :", true},
                               {" ЧИCTOE ЗHAЧEHИE КРИТЕРИЯ", false}};
  // A record written right after a prompt continues the prompt's line.
  const std::string prompt_end = cp866(" > ");
  std::vector<std::string> r;
  for (std::size_t i = 0; i < recs.size(); ++i)
    for (const Head& h : heads) {
      std::size_t at = recs[i].find(cp866(h.text));
      if (at == 0 || (at != std::string::npos && at >= prompt_end.size() &&
                      recs[i].compare(at - prompt_end.size(), prompt_end.size(), prompt_end) == 0)) {
        r.push_back(recs[i].substr(at));
        if (h.next && i + 1 < recs.size()) r.push_back(recs[++i]);
        break;
      }
    }
  return r;
}

struct Case {
  const char* name;
  std::vector<std::string> answers;
};

std::vector<std::string> general(const char* line_mode, const char* start, const char* coef = "1") {
  // Mode 1, apart; the general problem of 2 variables and the box; no final
  // run; dialogue on the display; accuracy 1 and 1e-4; penalty functions
  // without Pareto multipliers, base Powell, standard step, the search mode,
  // print mode 2, the coefficient and 3 stages; the typed start; finish.
  return {"1", "2", "1", "2,0,4,0", "0", "1", "1", "1,0.0001", "3", "0", "2", "1", line_mode, "2",
          std::string(coef) + ",3", "2", start, "0"};
}
std::vector<std::string> unconstrained(const char* line_mode, const char* start) {
  // The problem without constraints of 2 variables (numerical derivatives);
  // Powell without extrapolation.
  return {"1", "2", "2", "1", "2", "0", "1", "1", "3", "1", line_mode, "2", "1", "2", start, "0"};
}

TEST(PowellAgainstTheModel, PenaltyStagesFromFarOutsideAndTheProblemWithoutConstraints) {
  const Case cases[] = {
      {"powell_40_40_scaled", general("1", "40,40")},
      {"powell_40_40_unscaled", general("2", "40,40")},
      {"powell_40_40_weak_scaled", general("1", "40,40", "0.001")},
      {"powell_40_40_weak_unscaled", general("2", "40,40", "0.001")},
      {"powell_45_m12_weak_scaled", general("1", "45.5,-12.25", "0.001")},
      {"powell_7_4_unscaled", general("2", "7.1,4.4")},
      {"powell_3_3", unconstrained("1", "3,3")},
      {"powell_3_3_unscaled", unconstrained("2", "3,3")},
      {"powell_3_m2_free", unconstrained("1", "3.3,-2.7")},
      {"powell_7_4_free_unscaled", unconstrained("2", "7.1,4.4")},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TempDir dir;
    Session ses(c.answers);
    ASSERT_EQ(ses.run_main(), 0);
    EXPECT_EQ(ses.con.lines_read(), c.answers.size());
    std::vector<std::string> model;
    for (const std::string& rec : data_lines(std::string(c.name) + ".lines")) model.push_back(cp866(rec));
    std::vector<std::string> want = course(model), got = course(records(ses.con.transcript));
    ASSERT_GE(want.size(), 7u);
    EXPECT_EQ(got.size(), want.size());
    for (std::size_t i = 0; i < want.size() && i < got.size(); ++i) EXPECT_EQ(got[i], want[i]) << "record " << i;
    // The inequality evaluations up to each method start's end.
    std::vector<std::string> counts;
    for (const std::string& rec : records(dir.read("z_KVAM_OTLADKA.txt")))
      if (rec.find(cp1251("ограничениям-неравенствам")) != std::string::npos)
        counts.push_back(std::to_string(std::stol(rec.substr(rec.size() - 12))));
    EXPECT_EQ(counts, data_lines(std::string(c.name) + ".debug"));
  }
}

}  // namespace
}  // namespace kvam
