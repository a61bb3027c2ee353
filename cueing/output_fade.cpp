#include "cueing/output_fade.h"

namespace vr::cueing {

void startOutputFade(OutputFade& fade) { fade.fadeProgress.store(kFadeRestartPending); }

void noteOutputGiven(OutputFade& fade, const double* given) {
  for (int i = 0; i < base::kAxes; ++i) fade.lastOutput[i] = given[i];
}

void stepOutputFade(OutputFade& fade, base::GameData& data, double frameTimeMs) {
  double seen = fade.fadeProgress.load();
  double progress = seen;
  if (progress < 0.0) {
    // The snapshot is what the rig was given last, whichever thread asked
    // for the restart and whenever during this tick it did.
    for (int i = 0; i < base::kAxes; ++i) data.fadeSnapshot[i] = fade.lastOutput[i];
    progress = 0.0;
  }
  for (int i = 0; i < base::kAxes; ++i) fade.target[i] = data.cueOutput[i];
  fade.tickProgress = progress;
  if (progress < 1.0) {
    for (int i = 0; i < base::kAxes; ++i) {
      data.cueOutput[i] =
          (data.cueOutput[i] - data.fadeSnapshot[i]) * progress + data.fadeSnapshot[i];
    }
  }

  double step = frameTimeMs * (1.0 / fade.fadeTime.load());
  if (!(step >= 0.0)) step = 0.0;
  double next = progress + step;
  if (next > 1.0) next = 1.0;
  // Fails only when a restart was requested after the load above: it stays
  // pending and the next tick starts the fade from this tick's outputs.
  fade.fadeProgress.compare_exchange_strong(seen, next);
}

double fadeProgressValue(const OutputFade& fade) {
  double p = fade.fadeProgress.load();
  return p > 0.0 ? p : 0.0;
}

double fadePercent(const OutputFade& fade) {
  int t = static_cast<int>(fadeProgressValue(fade) * 100.0);
  return t > 100 ? 100.0 : static_cast<double>(t);
}

}  // namespace vr::cueing
