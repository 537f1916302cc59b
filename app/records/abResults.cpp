/*
 * Names a side; any value but SIDE_A gives "B".
 */
#include "app/records/abResults.h"

const char* AbSideName(AbSide side) {
  return side == SIDE_A ? "A" : "B";
}
