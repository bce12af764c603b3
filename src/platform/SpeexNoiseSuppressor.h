#pragma once
// Voice noise suppression behind a small C interface of five calls, backed by
// the speexdsp preprocessor (a classical spectral suppressor). Its "model
// archive" is a gzip-compressed tar (a plain file is read as well) holding
// "suppressor.conf": key=value lines that must say format=jx-speex-suppressor
// and give the sample rate and the frame length. Without a readable archive
// df_create returns null, the way a missing model is reported.
//
// A state is used by one thread at a time.

#include <cstddef>

extern "C" {

struct DFState;

// Loads the archive and makes a suppressor limiting attenuation to
// attenLimDb (positive dB). logLevel is accepted for compatibility and unused.
DFState *df_create(const char *modelPath, float attenLimDb, const char *logLevel);
// Stores the post-filter strength (0..0.05); the classical suppressor keeps it
// for inspection only.
void df_set_post_filter_beta(DFState *state, float beta);
// Mono samples consumed and produced by one df_process_frame call.
size_t df_get_frame_length(DFState *state);
// Denoises one frame of floats (1.0 = int16 full scale); returns the
// suppressor's speech probability of the frame (0..1).
float df_process_frame(DFState *state, float *input, float *output);
void df_free(DFState *state);
}

namespace jx::platform {

// The post-filter beta last stored on a state (for tests).
float speexSuppressorPostFilterBeta(const DFState *state);

} // namespace jx::platform
