"""The result types of mttk's audits and assignment (see mttk)."""
from __future__ import annotations

from dataclasses import dataclass


@dataclass(frozen=True)
class ClearMot:
    """CLEAR MOT metrics of one evaluation (see trackaudit).

    With G the ground-truth presences, C the matches, FN the misses, FP the
    false positives, IDSW the identity switches and S the sum of match
    distances: MOTA = 1 - (FN + FP + IDSW)/G, MOTP = 1 - (S/C)/td,
    MOTAL = 1 - (FN + FP + log10(IDSW + 1))/G. The per-frame arrays are None
    when not asked for; otherwise, of shape (frames, targets):
    correspondences[t, i] is the result target paired with ground-truth
    target i in frame t (-1 for none); false_positive_ids[t] lists frame t's
    false positives from the left, then -1; match_distances[t] lists frame
    t's match distances in increasing ground-truth index from the left, then 0.
    """
    MOTA: float
    MOTP: float
    miss_rate: float
    false_positive_rate: float
    mismatch_rate: float
    mismatches_per_target_frame: float
    misses: float
    false_positives: float
    mismatches: float
    mostly_tracked: float
    partially_tracked: float
    mostly_lost: float
    recall: float
    precision: float
    false_alarms_per_frame: float
    MOTAL: float
    correspondences: np.ndarray = None
    false_positive_ids: np.ndarray = None
    match_distances: np.ndarray = None


@dataclass(frozen=True)
class Identity:
    """Identity metrics (see idaudit); match[i] is the result target
    assigned to ground-truth target i, -1 for none."""
    IDF1: float
    IDP: float
    IDR: float
    IDTP: float
    IDFN: float
    IDFP: float
    match: np.ndarray


@dataclass(frozen=True)
class Assignment:
    """An optimal pairing (see assignpairs): pairs is (k, 2), each row
    (row, column), ordered by column; the rows and columns left out."""
    pairs: np.ndarray
    unassigned_rows: np.ndarray
    unassigned_cols: np.ndarray


@dataclass(frozen=True)
class Hota:
    """HOTA of one evaluation (see hotaudit): each score the mean of its
    curve over the thresholds alpha = 0.05, 0.10, .., 0.95, except HOTA0 and
    LocA0 (at alpha = 0.05) and HOTALocA0 = HOTA0 * LocA0; per_alpha holds
    the curves, and counts the sequence's raw counts per alpha (TP, FN, FP
    and the association and localisation scores), which combine with other
    sequences' counts."""
    HOTA: float
    DetA: float
    AssA: float
    DetRe: float
    DetPr: float
    AssRe: float
    AssPr: float
    LocA: float
    OWTA: float
    HOTA0: float
    LocA0: float
    HOTALocA0: float
    alpha: np.ndarray
    per_alpha: dict
    counts: dict
