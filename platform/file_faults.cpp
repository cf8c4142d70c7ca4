/*
 * Defines the one state that all file operations count in.
 */
#include "platform/file_faults.h"

namespace taltu::file_hooks {

State g_state;

}  // namespace taltu::file_hooks
