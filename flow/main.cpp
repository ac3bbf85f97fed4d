#include "flow/flow.h"
#include "platform/process/process.h"

int main(int argc, char** argv) {
  platform_start();
  platform_exit(eggsel_main(argc, argv));
}
