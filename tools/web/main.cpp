// sundrel-web: the run library's lines, stretches, runs and grinding plan
// as web pages for the depot, read-only.
#include <termios.h>
#include <unistd.h>

#include <QGuiApplication>
#include <cstdio>
#include <iostream>
#include <memory>
#include <string>

#include "analysis/acceptance_record.h"
#include "core/settings_file.h"
#include "options/argument_cursor.h"
#include "options/tool_settings.h"
#include "options/tool_usage.h"
#include "platform/private_profile.h"
#include "runs/library_location.h"
#include "web/listen_address.h"
#include "web/site.h"
#include "web/user_file.h"
#include "web/web_server.h"

namespace {

using namespace sundrel;

// The help text kUsage.run shows; it states the defaults that Request and takeWebSettings apply
// and the exit statuses serve returns.
constexpr options::ToolUsage kUsage{
    "sundrel-web",
    "usage: sundrel-web [--library URL] [--config FILE] [--listen ADDR[:PORT]]\n"
    "                   [--users FILE] [--horizon DAYS] [--today YYYY-MM-DD] [--workers N]\n"
    "       sundrel-web --add-user NAME --users FILE   (the password read from stdin)\n"
    "  Serves the run library read-only as web pages in Chinese: 线路总览 (every\n"
    "  line's 100 m stretches coloured by their latest judgement), 区段 (a\n"
    "  stretch's history with its limit and forecast), 运行 (a line's runs, each\n"
    "  with its PDF report and workbook made on request) and 打磨计划 (the\n"
    "  grinding plan, with CSV download).\n"
    "  --library  the run library, as sundrel-plan takes it (else SUNDREL_LIBRARY,\n"
    "             else the config's, else ./runs.sqlite); opened read-only\n"
    "  --config   settings naming the library and the acceptance limits; its\n"
    "             [WEB] section may give listen= and users= (./config.ini)\n"
    "  --listen   the address and port (127.0.0.1:8080); beyond loopback only\n"
    "             with --users naming at least one user\n"
    "  --users    the users file (HTTP Basic, PBKDF2-SHA256 keys)\n"
    "  --horizon  days ahead a forecast failure counts (180)\n"
    "  --today    the day the horizon counts from (today, UTC)\n"
    "  --workers  pages made at once (4)\n"
    "  --add-user adds NAME (or sets its password) in the users file and exits\n"
    "  Exit status 1 when the library or the address cannot be opened, 2 for\n"
    "  bad usage.\n"};

// Printed when main finds a password in a library argument on the command line.
constexpr const char* kPasswordWarning =
    "sundrel-web: warning: the password given in --library is visible to every local user\n"
    "  (ps) while the tool starts; keep it in ~/.pgpass, PGPASSFILE or a service file instead\n";

// The command line as parsed; empty strings mean not given, so takeWebSettings and the library
// lookup can fill them in later.
struct Request {
    std::string library;
    std::string config = core::kConfigPath;
    std::string listen;
    std::string users;
    std::string addUser;
    double horizonDays = 180;
    // Empty means today, per the usage text.
    std::optional<double> today;
    int workers = 4;
};

// Arguments are taken in order, each option consuming the next as its value; the same option given
// twice keeps the last value.
Request parse(options::ArgumentCursor args) {
    Request request;
    while (!args.done()) {
        const std::string& arg = args.next();
        // Checked for every argument, so a help request anywhere on the line is honoured.
        options::helpIfAsked(arg);
        if (arg == "--library") {
            request.library = args.value(arg);
        } else if (arg == "--config") {
            request.config = args.value(arg);
        } else if (arg == "--listen") {
            request.listen = args.value(arg);
        } else if (arg == "--users") {
            request.users = args.value(arg);
        } else if (arg == "--add-user") {
            request.addUser = args.value(arg);
        } else if (arg == "--horizon") {
            request.horizonDays =
                static_cast<double>(options::wholeNumber(args.value(arg), arg, 3650));
        } else if (arg == "--today") {
            request.today = options::dayOption(args.value(arg), arg);
        } else if (arg == "--workers") {
            request.workers = static_cast<int>(options::wholeNumber(args.value(arg), arg, 64));
            // wholeNumber caps at 64; the lower bound of 1 is checked here.
            if (request.workers < 1) {
                throw options::OptionError("--workers takes 1 to 64");
            }
        } else {
            throw options::OptionError("unknown argument '" + arg + "'");
        }
    }
    // Checked after the loop so --users may come before or after --add-user.
    if (!request.addUser.empty() && request.users.empty()) {
        throw options::OptionError("--add-user needs --users FILE");
    }
    return request;
}

// A password from the terminal (not echoed, asked twice) or from stdin's
// first line.
std::optional<std::string> readPassword() {
    // Only a terminal gets echo turned off and a second entry; piped input gives one line.
    const bool terminal = isatty(STDIN_FILENO) != 0;
    termios old{};
    if (terminal) {
        tcgetattr(STDIN_FILENO, &old);
        termios quiet = old;
        // Clears ECHO alone, so line editing still works while the typed password stays hidden.
        quiet.c_lflag &= ~static_cast<tcflag_t>(ECHO);
        tcsetattr(STDIN_FILENO, TCSANOW, &quiet);
        std::fprintf(stderr, "password: ");
    }
    std::string password;
    std::string again;
    const bool read = static_cast<bool>(std::getline(std::cin, password));
    if (terminal) {
        std::fprintf(stderr, "\nagain: ");
        std::getline(std::cin, again);
        std::fprintf(stderr, "\n");
        // Echo is restored before either return path, including a mismatch.
        tcsetattr(STDIN_FILENO, TCSANOW, &old);
        if (again != password) {
            std::fprintf(stderr, "sundrel-web: the passwords differ\n");
            return std::nullopt;
        }
    }
    // Length counts bytes, so a password of Chinese characters reaches 8 sooner than its character
    // count suggests.
    if (!read || password.size() < 8) {
        std::fprintf(stderr, "sundrel-web: a password of at least 8 characters is needed\n");
        return std::nullopt;
    }
    return password;
}

// Returns 2 for an unusable password, like bad usage, and 1 when the users file cannot be written.
int addUser(const Request& request) {
    const auto password = readPassword();
    if (!password) {
        return 2;
    }
    std::string error;
    if (!web::UserFile::addUser(request.users, request.addUser, *password, error)) {
        std::fprintf(stderr, "sundrel-web: %s\n", error.c_str());
        return 1;
    }
    return 0;
}

// --listen and --users, else the config's [WEB] listen= and users=.
void takeWebSettings(Request& request) {
    // The command line comes first, then the config's [WEB] section, then the built-in default.
    if (request.listen.empty()) {
        request.listen =
            platform::findProfileString("WEB", "listen", request.config).value_or("127.0.0.1:8080");
    }
    if (request.users.empty()) {
        // No users setting leaves users empty, which takeCredentials accepts only for loopback.
        request.users = platform::findProfileString("WEB", "users", request.config).value_or("");
    }
}

std::optional<web::SiteSettings> siteSettings(const Request& request) {
    std::string error;
    const auto settings = options::toolSettings(request.config, error);
    // When the settings cannot be read the library is not looked up, so error keeps the settings'
    // reason.
    const auto location =
        settings ? runs::toolLibrary(request.library, request.config, error) : std::nullopt;
    if (!location) {
        std::fprintf(stderr, "sundrel-web: %s\n", error.c_str());
        return std::nullopt;
    }
    // The plan's limits and allowed share come from the config's acceptance settings, while the
    // horizon and day come from the command line.
    const assessment::AcceptanceSettings acceptance = analysis::acceptanceSettingsOf(*settings);
    web::SiteSettings site;
    site.location = *location;
    site.plan.limitMm = acceptance.limitMm;
    site.plan.allowedSharePercent = acceptance.allowedSharePercent;
    site.plan.horizonDays = request.horizonDays;
    site.today = request.today;
    return site;
}

// The users a listener beyond loopback needs; null for loopback.
bool takeCredentials(const Request& request, const web::ListenAddress& listen,
                     std::shared_ptr<web::CredentialCheck>& credentials) {
    // Users given while on loopback are still loaded and must contain a user.
    if (request.users.empty() && web::isLoopbackOnly(listen.address)) {
        return true;
    }
    std::string error;
    auto users = web::UserFile::load(request.users, error);
    // A file that loads but holds no users is refused like one that fails, with the load error
    // appended when there is one.
    if (!users || users->size() == 0) {
        std::fprintf(stderr,
                     "sundrel-web: listening beyond this machine needs --users FILE with a user "
                     "(sundrel-web --add-user NAME --users FILE)%s%s\n",
                     error.empty() ? "" : ": ", error.c_str());
        return false;
    }
    credentials = std::make_shared<web::CredentialCheck>(std::move(*users));
    return true;
}

int serve(Request request, int argc, char** argv) {
    // --add-user works on the users file alone and exits before any listen address, config or
    // library is read.
    if (!request.addUser.empty()) {
        return addUser(request);
    }
    takeWebSettings(request);
    // The listen text is parsed before anything is opened, so a bad address fails as bad usage.
    const auto listen = web::parseListenAddress(request.listen);
    if (!listen) {
        throw options::OptionError("--listen takes ADDR[:PORT], not '" + request.listen + "'");
    }
    std::shared_ptr<web::CredentialCheck> credentials;
    if (!takeCredentials(request, *listen, credentials)) {
        return 2;
    }
    auto settings = siteSettings(request);
    if (!settings) {
        return 2;
    }
    std::string error;
    // The library is opened here only to check it before the server starts, so a bad library exits
    // with 1 rather than failing on the first page.
    if (!runs::RunLibrary::openReadOnly(settings->location, error)) {
        std::fprintf(stderr, "sundrel-web: %s\n", error.c_str());
        return 1;
    }
    // QGuiApplication needs a platform plugin; the offscreen one lets the server run without a
    // display while still painting charts, and a QT_QPA_PLATFORM already set is kept.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) {
        qputenv("QT_QPA_PLATFORM", "offscreen");
    }
    // Made before the site and server, which are destroyed before it as they are declared after
    // it.
    QGuiApplication application(argc, argv);
    web::Site site(std::move(*settings));
    web::ServerLimits limits;
    limits.workers = request.workers;
    web::WebServer server(site, credentials, limits);
    QString listenError;
    if (!server.listen(listen->address, listen->port, listenError)) {
        std::fprintf(stderr, "sundrel-web: cannot listen on %s: %s\n", request.listen.c_str(),
                     listenError.toStdString().c_str());
        return 1;
    }
    // An IPv6 host is bracketed so the printed URL can carry a port.
    const QString host = listen->address.protocol() == QAbstractSocket::IPv6Protocol
                             ? "[" + listen->address.toString() + "]"
                             : listen->address.toString();
    // server.port() gives the bound port, which is the one the system chose when port 0 was asked.
    std::printf("sundrel-web: http://%s:%u/ (%s)\n", host.toStdString().c_str(), server.port(),
                credentials ? "users asked" : "this machine only");
    // Flushed now because exec() does not return until the event loop ends and stdout may be
    // block-buffered when piped.
    std::fflush(stdout);
    return QGuiApplication::exec();
}

}  // namespace

// Passwords in library arguments are hidden from the process list before parsing starts, and a
// warning is printed when one was found.
int main(int argc, char** argv) {
    const options::ArgumentCursor args(argc, argv);
    if (runs::hideLibraryPasswords(argc, argv)) {
        std::fprintf(stderr, "%s", kPasswordWarning);
    }
    // kUsage.run runs serve and turns an OptionError or help request into the usage output and
    // exit status.
    return kUsage.run([&] { return serve(parse(args), argc, argv); });
}
