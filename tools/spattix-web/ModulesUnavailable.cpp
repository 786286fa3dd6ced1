// What the music engine asks of libopenmpt, for the browser build, which has
// no tracker-module player (building libopenmpt for WebAssembly takes the
// better part of an hour on two cores): no module ever loads, so a module song
// fails to load as an unreadable file would, and the other calls are never
// reached with a module. Streams and samples (WAV, Ogg Vorbis) play as on a
// desktop. The declarations are libopenmpt's own header's.
#include <libopenmpt/libopenmpt.h>

extern "C" {

void openmpt_log_func_silent(const char*, void*) {}

int openmpt_error_func_ignore(int, void*) {
    return OPENMPT_ERROR_FUNC_RESULT_NONE;
}

openmpt_module* openmpt_module_create_from_memory2(const void*, size_t, openmpt_log_func, void*,
                                                   openmpt_error_func, void*, int* error,
                                                   const char** errorMessage,
                                                   const openmpt_module_initial_ctl*) {
    if (error) *error = OPENMPT_ERROR_GENERAL;
    if (errorMessage) *errorMessage = nullptr;
    return nullptr;
}

void openmpt_module_destroy(openmpt_module*) {}

int openmpt_module_set_repeat_count(openmpt_module*, int32_t) {
    return 0;
}

double openmpt_module_set_position_seconds(openmpt_module*, double) {
    return 0.0;
}

double openmpt_module_set_position_order_row(openmpt_module*, int32_t, int32_t) {
    return 0.0;
}

int openmpt_module_set_render_param(openmpt_module*, int, int32_t) {
    return 0;
}

size_t openmpt_module_read_interleaved_stereo(openmpt_module*, int32_t, size_t, int16_t*) {
    return 0;
}

} // extern "C"
