// The flexible tolerance method and its feasibility search.
#pragma once

namespace kvam {

struct Kvam;
struct SharedState;
class Text;

class Tolerance {
 public:
  explicit Tolerance(Kvam& k);

  void QID();  // the flexible tolerance method

 private:
  Kvam& k;
  SharedState& s;
  Text& t;
};

}  // namespace kvam
