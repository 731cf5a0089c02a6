"""`cmake --install` into a fresh prefix puts the program and the Python
module where Debian's python3 finds them under that prefix
(lib/python3.X/dist-packages), and the installed module works from a folder
that holds nothing else."""

import os
import subprocess
import sys
import tempfile

import pytest

BUILD = os.environ.get("KVAM_BUILD_DIR")


@pytest.mark.skipif(not BUILD, reason="needs the build folder (run by ctest)")
def test_the_installed_module_and_program_work_from_their_prefix():
    with tempfile.TemporaryDirectory() as tmp:
        prefix = os.path.join(tmp, "prefix")
        subprocess.run(["cmake", "--install", BUILD, "--prefix", prefix], check=True, capture_output=True)
        v = sys.version_info
        site = os.path.join(prefix, "lib", f"python{v.major}.{v.minor}", "dist-packages")
        assert os.path.isfile(os.path.join(site, "kvam", "__init__.py"))
        assert os.access(os.path.join(prefix, "bin", "kvam"), os.X_OK)
        work = os.path.join(tmp, "work")
        os.makedirs(work)
        code = ("import kvam\n"
                "r = kvam.minimize(lambda x: (x[0] - 1) ** 2 + (x[1] + 2) ** 2, [0, 0], method='powell')\n"
                "print(kvam.__file__.startswith(%r), round(r.x[0], 3), round(r.x[1], 3))\n" % site)
        env = {"PATH": "/usr/bin:/bin", "HOME": tmp, "PYTHONPATH": site}
        p = subprocess.run(["/usr/bin/python3", "-c", code], cwd=work, env=env, capture_output=True, text=True)
        assert p.returncode == 0, p.stderr
        assert p.stdout.split() == ["True", "1.0", "-2.0"]
        assert os.listdir(work) == []
