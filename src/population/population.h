// The population (genetic) search of the built-in problem.
#pragma once

namespace kvam {

struct Kvam;
struct SharedState;
class Text;

class Population {
 public:
  explicit Population(Kvam& k);
  // GENET_ALGOR: runs the whole search with its fixed settings.
  void GENET_ALGOR(int& N, int& M, int& unused, int& minimize, double& close_percent);

  // QND: the multiplicative generator S := 5 S mod 2^35, scaled to [A, B).
  // INIT != 0 seeds it with SEED first.  Its state is shared with the
  // gradient-random search.
  double QND(int A, int B, int INIT, double SEED);

 private:
  Kvam& k;
  SharedState& s;
  Text& t;
  double qnd_state_ = 0.0;  // S of QND
};

}  // namespace kvam
