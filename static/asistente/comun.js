// What the first-run assistant's pages share beyond the frame and the staff
// screens' helpers: the administrator-only door and the status lines.
(function () {
  "use strict";

  // The page is the administrator's: without a stored session the frame
  // sends the browser to the login; any other role goes there too. The
  // server refuses the routes in any case.
  function soloAdmin() {
    if (!requiereLogin()) return false;
    if (rol() !== "admin") {
      location.replace("/login");
      return false;
    }
    return true;
  }

  // A status line: its text (empty hides it), marked as an error or not.
  function decir(linea, texto, esError) {
    linea.textContent = texto || "";
    linea.hidden = !texto;
    if (esError) linea.setAttribute("data-error", "");
    else linea.removeAttribute("data-error");
  }

  window.Asistente = { soloAdmin: soloAdmin, decir: decir };
})();
