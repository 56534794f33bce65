/*
 * Stands in for the cluster run, only telling the user it is unavailable.
 */
#include "heron/cluster_run.h"

namespace ostrel::heron {

void UnavailableClusterRun::start_cluster_run(int) {
  prompt_.show_message("The cluster run is not available in this version of Heron");
}

}  // namespace ostrel::heron
