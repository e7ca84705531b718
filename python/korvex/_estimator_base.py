"""scikit-learn's parameter protocol, for an interpreter without scikit-learn."""
from __future__ import annotations

import inspect
from typing import Any, Dict, List


class BaseEstimator:
    """get_params, set_params and a repr of the changed parameters, as scikit-learn's."""

    @classmethod
    def _get_param_names(cls) -> List[str]:
        return sorted(p for p in inspect.signature(cls.__init__).parameters if p != "self")

    def get_params(self, deep: bool = True) -> Dict[str, Any]:
        return {name: getattr(self, name) for name in self._get_param_names()}

    def set_params(self, **params: Any) -> "BaseEstimator":
        valid = set(self._get_param_names())
        for name, value in params.items():
            if name not in valid:
                raise ValueError(f"invalid parameter {name!r} for {type(self).__name__}")
            setattr(self, name, value)
        return self

    def __repr__(self) -> str:
        defaults = inspect.signature(type(self).__init__).parameters
        changed = []
        for name, value in self.get_params().items():
            try:
                same = bool(value == defaults[name].default)
            except (TypeError, ValueError):
                same = False
            if not same:
                changed.append(f"{name}={value!r}")
        return f"{type(self).__name__}({', '.join(changed)})"


class TransformerMixin:
    """fit_transform from fit, as scikit-learn's."""

    def fit_transform(self, X: Any, y: Any = None, **fit_params: Any) -> Any:
        return self.fit(X, y, **fit_params).transform(X)
