/* A stand-in for the outside pattern library: every entry the player resolves, doing nothing.
   Built a second time with LUMBO_STAND_IN_INCOMPLETE, which leaves out the last entry. */

#include <stdlib.h>

#define STAND_IN_EXPORT __attribute__((visibility("default")))

STAND_IN_EXPORT int initialize(void) { return 1717; }
/* Tells the test that it ran: the library is gone by the time the test looks. */
STAND_IN_EXPORT void finalize(void) { setenv("LUMBO_MOTIVIX_STAND_IN_FINALIZED", "1", 1); }
STAND_IN_EXPORT void drop_error_string(void) {}
STAND_IN_EXPORT void drop_parameter_set(void) {}
STAND_IN_EXPORT void new_pattern_from_file(void) {}
STAND_IN_EXPORT void new_pattern_from_string(void) {}
STAND_IN_EXPORT void new_pattern_instance(void) {}
STAND_IN_EXPORT void drop_pattern(void) {}
STAND_IN_EXPORT void pattern_parameters(void) {}
STAND_IN_EXPORT void set_pattern_parameter_value(void) {}
STAND_IN_EXPORT void pattern_samples_per_step(void) {}
STAND_IN_EXPORT void pattern_step_count(void) {}
STAND_IN_EXPORT void set_pattern_time_base(void) {}
STAND_IN_EXPORT void set_pattern_trigger_event(void) {}
STAND_IN_EXPORT void run_pattern(void) {}
STAND_IN_EXPORT void run_pattern_until_time(void) {}
#ifndef LUMBO_STAND_IN_INCOMPLETE
STAND_IN_EXPORT void advance_pattern_until_time(void) {}
#endif
