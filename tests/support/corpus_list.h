// The matrices of the shared corpus, by their names relative to its root.
#ifndef VANTRA_TESTS_SUPPORT_CORPUS_LIST_H
#define VANTRA_TESTS_SUPPORT_CORPUS_LIST_H

namespace vantra_test {

// Every matrix file of the corpus but large/arrow.mtx (46500 columns with a
// dense row and a dense column, on which every construction of a
// preconditioner from C^T C takes minutes).
inline constexpr const char* kCorpusMatrices[] = {
    "hb/arc130.rua",     "hb/bcsstk01.rsa",    "hb/beacxc.rra",     "hb/can_24.psa",
    "hb/fs_183_6.rua",   "hb/gemat1.rra",      "hb/illc1033.rra",   "hb/illc1850.rra",
    "hb/lock1074.pse",   "hb/lp_afiro.rra",    "hb/mahindas.rua",   "hb/well1033.rra",
    "hb/well1850.rra",   "hb/wm2.rra",         "hb/young3c.csa",    "large/Franz6_id1959_aug.mtx",
    "large/Groebner_id2003_aug.mtx",           "large/bayer10.mtx", "mm/abb313.mtx",
    "mm/ash219.mtx",     "mm/ash958.mtx",      "mm/lp_e226.mtx",    "mm/lp_share1b.mtx"};

}  // namespace vantra_test

#endif
