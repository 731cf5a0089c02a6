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

 private:
  Kvam& k;
  SharedState& s;
  Text& t;
};

}  // namespace kvam
