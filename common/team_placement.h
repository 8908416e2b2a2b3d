// The first placement of the kernels' OpenMP threads on processors.
#ifndef VANTRA_COMMON_TEAM_PLACEMENT_H
#define VANTRA_COMMON_TEAM_PLACEMENT_H

namespace vantra {

// Called before a parallel region of `threads` threads. The first time a team
// of that size (or larger) runs in the process, its threads are moved to
// processors of their own, then given back the processors they may use as
// before: new threads that start on the processor of another one wait at
// every barrier for the scheduler's time slice until the load balancer
// separates them (8 ms a region on this virtual machine, for the first 2 to
// 15 regions of a process: tens of milliseconds before the first solve
// runs at speed; the placement costs about 5 ms once). Nothing is done
// inside a parallel region, for one thread, or when the environment binds
// the threads itself (OMP_PROC_BIND, OMP_PLACES, GOMP_CPU_AFFINITY). No
// result depends on it.
void place_team(int threads);

}  // namespace vantra

#endif
