// Response spectrum program: the main program and the oscillator solver.
#include "spectrum/respx_7waves.h"

#include <cmath>
#include <string>

#include "spectrum/coefficients.h"
#include "spectrum/ground_motion.h"
#include "spectrum/input_checks.h"
#include "spectrum/real.h"
#include "spectrum/sweep.h"
#include "spectrum/table.h"
#include "textio/io.h"

using spectrum::d;
using spectrum::f;

void resp(const float& h, const float& w, const float& dt, const int& nn, const float* ddy,
          float* acc, float* vel, float* dis, const int& /*nd*/, float& sa, float& sv, float& sd) {
  const spectrum::RespCoefficients c = spectrum::resp_coefficients(h, w, dt);

  // Sample 1: relative displacement 0, relative velocity -ddy(1)*dt. acc(1) is formed from the
  // arguments, not from hw.
  acc[0] = f(((2.0 * d(h)) * d(w)) * d(ddy[0]) * d(dt));
  vel[0] = f(-(d(ddy[0]) * d(dt)));
  dis[0] = 0.0F;
  float dx = vel[0];
  float x = 0.0F;
  sa = 0.0F;
  sv = 0.0F;
  sd = 0.0F;

  for (int m = 2; m <= nn; ++m) {
    const float dxf = dx;
    const float xf = x;
    const float ddym = ddy[m - 1];
    const float ddyf = ddy[m - 2];
    x = f(d(c.a12) * d(dxf) + d(c.a11) * d(xf) + d(c.b12) * d(ddym) + d(c.b11) * d(ddyf));
    dx = f(d(c.a22) * d(dxf) + d(c.a21) * d(xf) + d(c.b22) * d(ddym) + d(c.b21) * d(ddyf));
    const float ddx = f(-((2.0 * d(c.hw)) * d(dx)) - d(c.w2) * d(x));
    acc[m - 1] = ddx;
    vel[m - 1] = dx;
    dis[m - 1] = x;
    // Written as "keep unless >=" so that a NaN value replaces the peak.
    if (!(sa >= std::fabs(ddx))) sa = std::fabs(ddx);
    if (!(sv >= std::fabs(dx))) sv = std::fabs(dx);
    if (!(sd >= std::fabs(x))) sd = std::fabs(x);
  }
}

// The run's variables, owned by the main program for the whole run: fixed size, zero at start
// (a value a data row leaves out stays 0; with one data row time(2) is 0).
namespace {

using textio::integer;

constexpr int kNameLength = 30;  // infile, otfile: the answer's first 20 characters, then blanks

struct Run {
  integer n;
  char infile[kNameLength];
  char otfile[kNameLength];
  spectrum::GroundMotionHeader header;
  float time[spectrum::kMaxSamples];
  float ddy[spectrum::kMaxWaves][spectrum::kMaxSamples];
  integer nn;
  float dt;
  float h;  // damping factor, fraction of critical; an answer without a value leaves it 0
  float period[spectrum::kMaxSamples];
  float sa1[spectrum::kMaxWaves][spectrum::kMaxSamples];
  float sv1[spectrum::kMaxWaves][spectrum::kMaxSamples];
  float sd1[spectrum::kMaxWaves][spectrum::kMaxSamples];
  integer nd1;
  integer nd;
  spectrum::ColumnLabels labels;
};
Run run;

constexpr textio::cilist kConsoleWrite{.unit = 6};
constexpr textio::cilist kFileNameRead{.unit = 5, .format = "(A20)"};
constexpr textio::cilist kDampingRead{.unit = 5};
constexpr textio::cllist kClose{.unit = 11};
constexpr integer kOne = 1;

void write_empty_line() {
  textio::s_wsle(&kConsoleWrite);
  textio::e_wsle();
}

// A prompt: one character item, the text without its terminating NUL.
template <std::size_t kSize>
void write_prompt(char (&text)[kSize]) {
  textio::s_wsle(&kConsoleWrite);
  textio::do_lio(&textio::kTypeCharacter, &kOne, text, kSize - 1);
  textio::e_wsle();
}

void read_file_name(char (&name)[kNameLength]) {
  textio::s_rsfe(&kFileNameRead);
  textio::do_fio(&kOne, name, kNameLength);
  textio::e_rsfe();
}

void open_unit_11(char (&name)[kNameLength]) {
  const textio::olist open_list{.unit = 11, .file = name, .filelen = kNameLength};
  textio::f_open(&open_list);
}

// The name as OPEN takes it, for messages: trailing blanks removed.
std::string trimmed(const char (&name)[kNameLength]) {
  std::size_t length = kNameLength;
  while (length > 0 && name[length - 1] == ' ') --length;
  return std::string(name, length);
}

}  // namespace

// The main program: the dialogue, then record input, the table's header, the sweep, the rows.
void MAIN__() {
  static char ask_record[] = "Enter File Name for Ground Motion Acceleraration:";
  static char ask_damping[] = "Enter Damping Factor";
  static char ask_table[] = "Enter Output File Name (*.csv)";

  run.n = spectrum::kWaves;
  write_empty_line();
  write_prompt(ask_record);
  read_file_name(run.infile);
  open_unit_11(run.infile);
  spectrum::read_ground_motion(run.n, run.header, run.time, run.ddy, run.nn, run.dt,
                               trimmed(run.infile).c_str());
  write_empty_line();
  write_prompt(ask_damping);
  textio::s_rsle(&kDampingRead);
  textio::do_lio(&textio::kTypeReal, &kOne, reinterpret_cast<char*>(&run.h), sizeof run.h);
  textio::e_rsle();
  spectrum::check_damping(run.h);
  write_empty_line();
  write_prompt(ask_table);
  read_file_name(run.otfile);

  spectrum::set_column_labels(run.n, run.labels);
  open_unit_11(run.otfile);
  spectrum::write_table_header(run.n, run.labels);
  spectrum::sweep(run.n, run.nn, run.dt, run.h, run.ddy, run.period, run.sa1, run.sv1, run.sd1,
                  run.nd1, run.nd);
  spectrum::write_table_rows(run.n, run.nd1, run.nd, run.period, run.sa1, run.sv1, run.sd1);
  textio::f_clos(&kClose);
  textio::s_stop("", 0);
}
