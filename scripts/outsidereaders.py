"""The outside readers of the checks (scripts/dxfcheck, scripts/officecheck and the tests'
own reading scripts) as scripts/setup installs them, whatever else the machine has:

- Debian's packages (python3-ezdxf, python3-docx, python3-openpyxl) come before any other
  copy on the path (one installed with pip under /usr/local);
- ezdxf reads no configuration: on import it reads $XDG_CONFIG_HOME/ezdxf/ezdxf.ini (or
  ~/.config/ezdxf/ezdxf.ini), ./ezdxf.ini, the file named by EZDXF_CONFIG_FILE and the
  EZDXF_* variables; it is imported in an empty folder without them, so it has its
  defaults;
- ezdxf measures text with its own fixed-width measure: with python3-matplotlib installed
  it would measure with the machine's fonts (options.use_matplotlib);
- openpyxl parses with lxml (a dependency of both office readers), never with defusedxml,
  which it takes when installed; both are chosen by OPENPYXL_* variables too.

Callers run Python as `/usr/bin/python3 -I -X utf8` (no PYTHON* variables, no user or
current folder on the path, UTF-8 output whatever the locale) and put this folder on
sys.path to import this module."""
import os
import sys
import tempfile

DEBIAN = "/usr/lib/python3/dist-packages"


def _debian_first():
    paths = [p for p in sys.path if p != DEBIAN]
    at = next((i for i, p in enumerate(paths) if p.endswith("-packages")), len(paths))
    sys.path[:] = paths[:at] + [DEBIAN] + paths[at:]


def ezdxf():
    """The ezdxf module with its defaults and its own text measure."""
    _debian_first()
    saved, here = dict(os.environ), os.getcwd()
    with tempfile.TemporaryDirectory() as empty:
        for name in [n for n in os.environ if n.startswith("EZDXF_")]:
            del os.environ[name]
        os.environ["XDG_CONFIG_HOME"] = empty
        os.chdir(empty)
        try:
            import ezdxf as module
        finally:
            os.chdir(here)
            os.environ.clear()
            os.environ.update(saved)
    module.options.use_matplotlib = False
    return module


def office():
    """Settles python-docx and openpyxl before they are imported: lxml alone parses."""
    _debian_first()
    os.environ["OPENPYXL_LXML"] = "True"
    os.environ["OPENPYXL_DEFUSEDXML"] = "False"
