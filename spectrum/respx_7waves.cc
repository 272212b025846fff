// Response spectrum program: the main program and the oscillator solver.
#include "spectrum/respx_7waves.h"

#include <cmath>
#include <string>

#include "spectrum/record.h"
#include "spectrum/sweep.h"
#include "spectrum/table.h"
#include "textio/io.h"

namespace {

// Widens a stored float for a formula, and rounds a formula's result when it is stored.
constexpr double d(float v) { return static_cast<double>(v); }
constexpr float f(double v) { return static_cast<float>(v); }

}  // namespace

RespCoefficients resp_coefficients(float h, float w, float dt) {
  RespCoefficients c;
  c.w2 = f(d(w) * d(w));
  c.hw = f(d(h) * d(w));
  // sqrt(1 - h*h) is stored before it multiplies w; 1 - h*h itself is not.
  const float r = f(std::sqrt(1.0 - d(h) * d(h)));
  c.wd = f(d(r) * d(w));
  c.wdt = f(d(c.wd) * d(dt));
  c.e = f(std::exp(-(d(c.hw) * d(dt))));
  c.cwdt = f(std::cos(d(c.wdt)));
  c.swdt = f(std::sin(d(c.wdt)));
  c.a11 = f(((d(c.hw) * d(c.swdt)) / d(c.wd) + d(c.cwdt)) * d(c.e));
  c.a12 = f((d(c.e) * d(c.swdt)) / d(c.wd));
  c.a21 = f(-(((d(c.e) * d(c.w2)) * d(c.swdt)) / d(c.wd)));
  c.a22 = f((d(c.cwdt) - (d(c.hw) * d(c.swdt)) / d(c.wd)) * d(c.e));
  c.ss = f(-(d(c.hw) * d(c.swdt)) - d(c.wd) * d(c.cwdt));
  c.cc = f(-(d(c.hw) * d(c.cwdt)) + d(c.wd) * d(c.swdt));
  c.s1 = f((d(c.e) * d(c.ss) + d(c.wd)) / d(c.w2));
  c.c1 = f((d(c.e) * d(c.cc) + d(c.hw)) / d(c.w2));
  c.s2 = f(((d(c.e) * d(dt)) * d(c.ss) + d(c.hw) * d(c.s1) + d(c.wd) * d(c.c1)) / d(c.w2));
  c.c2 = f(((d(c.e) * d(dt)) * d(c.cc) + d(c.hw) * d(c.c1) - d(c.wd) * d(c.s1)) / d(c.w2));
  c.s3 = f(d(dt) * d(c.s1) - d(c.s2));
  c.c3 = f(d(dt) * d(c.c1) - d(c.c2));
  c.b11 = f(-(d(c.s2) / d(c.wdt)));
  c.b12 = f(-(d(c.s3) / d(c.wdt)));
  c.b21 = f((d(c.hw) * d(c.s2) - d(c.wd) * d(c.c2)) / d(c.wdt));
  c.b22 = f((d(c.hw) * d(c.s3) - d(c.wd) * d(c.c3)) / d(c.wdt));
  return c;
}

void resp(const float& h, const float& w, const float& dt, const int& nn, const float* ddy,
          float* acc, float* vel, float* dis, const int& /*nd*/, float& sa, float& sv,
          float& sd) {
  const RespCoefficients c = resp_coefficients(h, w, dt);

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

struct Run {
  integer n;
  char infile[30];
  char otfile[30];
  spectrum::RecordHeader header;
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

const textio::cilist kConsoleWrite{0, 6, 0, nullptr, 0};
const textio::cilist kFileNameRead{0, 5, 0, "(A20)", 0};
const textio::cilist kDampingRead{0, 5, 0, nullptr, 0};
const textio::cllist kClose{0, 11, nullptr};
const integer kOne = 1;

void write_line() {
  textio::s_wsle(&kConsoleWrite);
  textio::e_wsle();
}

void write_line(char* text, textio::ftnlen length) {
  textio::s_wsle(&kConsoleWrite);
  textio::do_lio(&textio::kTypeCharacter, &kOne, text, length);
  textio::e_wsle();
}

void read_file_name(char (&name)[30]) {
  textio::s_rsfe(&kFileNameRead);
  textio::do_fio(&kOne, name, 30);
  textio::e_rsfe();
}

void open_unit_11(char (&name)[30]) {
  const textio::olist open_list{0, 11, name, 30, nullptr, nullptr, nullptr, 0, nullptr};
  textio::f_open(&open_list);
}

// The name as OPEN takes it, for messages: trailing blanks removed.
std::string trimmed(const char (&name)[30]) {
  std::size_t length = 30;
  while (length > 0 && name[length - 1] == ' ') --length;
  return std::string(name, length);
}

}  // namespace

// The main program: the dialogue, then record input, the table's header, the sweep, the rows.
void MAIN__() {
  static char ask_record[] = "Enter File Name for Ground Motion Acceleraration:";
  static char ask_damping[] = "Enter Damping Factor";
  static char ask_table[] = "Enter Output File Name (*.csv)";

  run.n = 33;
  write_line();
  write_line(ask_record, 49);
  read_file_name(run.infile);
  open_unit_11(run.infile);
  spectrum::read_record(run.n, run.header, run.time, run.ddy, run.nn, run.dt,
                        trimmed(run.infile).c_str());
  write_line();
  write_line(ask_damping, 20);
  textio::s_rsle(&kDampingRead);
  textio::do_lio(&textio::kTypeReal, &kOne, reinterpret_cast<char*>(&run.h), 4);
  textio::e_rsle();
  write_line();
  write_line(ask_table, 30);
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
