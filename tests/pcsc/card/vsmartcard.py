"""Brings in vsmartcard's Python library the way Debian 12 ships it.

Debian installs the library under /usr/lib/python3/site-packages, which is not on the
interpreter's search path, and the library's crypto helpers import PyCrypto's `Crypto`
package, which Debian only has as pycryptodomex's `Cryptodome`. The card itself needs no
cryptography; the import just has to succeed.
"""

import importlib
import importlib.abc
import importlib.util
import os
import sys

# Where Debian's python3-virtualsmartcard puts the package; a different place can be given
# for a system that installs it elsewhere.
LIBRARY_PLACES = [
    os.environ.get("KELVANE_VSMARTCARD_PATH", ""),
    "/usr/lib/python3/site-packages/virtualsmartcard",
]


class _CryptoAlias(importlib.abc.MetaPathFinder, importlib.abc.Loader):
    """Answers imports of `Crypto` and `Crypto.x.y` with the `Cryptodome` modules."""

    def find_spec(self, fullname, path=None, target=None):
        if fullname != "Crypto" and not fullname.startswith("Crypto."):
            return None
        target_name = "Cryptodome" + fullname[len("Crypto"):]
        if importlib.util.find_spec(target_name) is None:
            return None
        return importlib.util.spec_from_loader(fullname, self)

    def create_module(self, wanted):
        # The very module object of Cryptodome, so both names share one copy. `wanted` is
        # what the import system asks for (its ModuleSpec); only its name matters here.
        return importlib.import_module("Cryptodome" + wanted.name[len("Crypto"):])

    def exec_module(self, module):
        pass


def _install_crypto_alias():
    try:
        import Crypto  # noqa: F401  (a real PyCrypto or pycryptodome needs no alias)
        return
    except ImportError:
        pass
    sys.meta_path.append(_CryptoAlias())


def _add_library_path():
    for place in LIBRARY_PLACES:
        if place and os.path.isfile(os.path.join(place, "virtualsmartcard", "__init__.py")):
            if place not in sys.path:
                sys.path.insert(0, place)
            return
    # Installed on the search path already (e.g. from vsmartcard's own build).
    if importlib.util.find_spec("virtualsmartcard") is None:
        raise ImportError("vsmartcard's Python library (python3-virtualsmartcard) is not installed")


_add_library_path()
_install_crypto_alias()

from virtualsmartcard.VirtualSmartcard import SmartcardOS, VirtualICC  # noqa: E402
from virtualsmartcard.utils import C_APDU  # noqa: E402

__all__ = ["SmartcardOS", "VirtualICC", "C_APDU"]
